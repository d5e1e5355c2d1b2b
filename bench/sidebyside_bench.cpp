// The framework beside the standard alternatives, pair by pair in one
// program: each framework case is followed by the same work done by the
// alternative (the C heap, iconv, OpenSSL's MD4, the standard containers).
// Ratios are read from the pairs' times; these are figures, not tests.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#if G_BENCH_HAVE_OPENSSL
#include <openssl/md4.h>
#endif

#include "bench/BenchLoops.h"
#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GMD4Digester.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "tests/support/ProgramEncodings.h"

namespace {
namespace SideBySideLocal {

// glibc hands the top of its heap back to the system whenever more than
// 128 KiB lie free there, and maps blocks of 128 KiB and more one by one until
// its thresholds adapt. A pair that grows a buffer to 64 KiB then measures
// brk, munmap and page faults, and which side pays depends on where the
// earlier benchmarks left the heap. Fixed thresholds, at the top of the range
// glibc adapts them within, keep the heap's pages for every pair alike.
const bool sSteadyHeap = [] {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// ---- Allocation -------------------------------------------------------------------

const auto cMallocTake = [](std::size_t inSize) { return std::malloc(inSize); };
const auto cMallocGiveBack = [](void* inBlock, std::size_t) { std::free(inBlock); };

void Allocator(benchmark::State& ioState)
{
    BenchLoops::TakeAndGiveBack(ioState, BenchLoops::AllocatorTake(), BenchLoops::AllocatorGiveBack());
}

void Malloc(benchmark::State& ioState)
{
    BenchLoops::TakeAndGiveBack(ioState, cMallocTake, cMallocGiveBack);
}

// Each thread takes a batch of blocks, then frees them in an order of its
// own, as objects made together die apart.
const int32_t cThreadBatch = 1000;

std::vector<int32_t> FreeOrder(int32_t inSeed)
{
    std::vector<int32_t> order(cThreadBatch);
    for (int32_t i = 0; i < cThreadBatch; ++i)
        order[i] = i;
    std::mt19937 random(static_cast<uint32_t>(inSeed) * 7919u + 1u);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

void AllocatorBatchFreedShuffled(benchmark::State& ioState)
{
    BenchLoops::TakeBatchAndGiveBack(ioState, FreeOrder(ioState.thread_index()), BenchLoops::AllocatorTake(),
                                     BenchLoops::AllocatorGiveBack());
}

void MallocBatchFreedShuffled(benchmark::State& ioState)
{
    BenchLoops::TakeBatchAndGiveBack(ioState, FreeOrder(ioState.thread_index()), cMallocTake, cMallocGiveBack);
}

// ---- Text conversion --------------------------------------------------------------------

using GTestSupport::InstallProgramEncodings;

// About 1 MiB of text in lines of 80 characters. Per thousand characters
// both kinds hold 30 accented Latin-1 letters, about 115 spaces, 20
// punctuation marks or digits and one emoji (a surrogate pair in UTF-16); the
// rest is ASCII letters with 15 ideographs or hiragana (range 0, ASCII-heavy)
// or ideographs and hiragana (80 % of all, range 1, CJK-heavy).
std::u32string SampleText(int64_t inKind)
{
    static const char32_t accented[] = {0xE9, 0xE8, 0xFC, 0xF6, 0xE4, 0xDF, 0xE7, 0xF1, 0xC9, 0xE0};
    static const char punctuation[] = ".,;:!?()-'0123456789";
    const uint32_t cjkPerMille = inKind == 0 ? 15 : 800;
    std::mt19937 random(inKind == 0 ? 1 : 2);
    std::u32string text;
    size_t bytes = 0;
    while (bytes < (1u << 20)) {
        uint32_t pick = random() % 1000;
        char32_t character;
        if (pick < cjkPerMille)  // ideographs, one in four hiragana
            character = random() % 4 == 0 ? 0x3041 + random() % 83 : 0x4E00 + random() % 0x5000;
        else if ((pick -= cjkPerMille) < 30)
            character = accented[random() % 10];
        else if ((pick -= 30) < 115)
            character = ' ';
        else if ((pick -= 115) < 20)
            character = static_cast<unsigned char>(punctuation[random() % 20]);
        else if (pick == 20)
            character = 0x1F600 + random() % 0x50;
        else
            character = 'a' + random() % 26;
        text += character;
        bytes += character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
        if (text.size() % 81 == 80) {
            text += U'\n';
            ++bytes;
        }
    }
    return text;
}

std::u16string SampleUTF16(int64_t inKind)
{
    std::u16string units;
    for (char32_t character : SampleText(inKind)) {
        if (character < 0x10000) {
            units += static_cast<char16_t>(character);
        } else {
            units += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        }
    }
    return units;
}

void AppendUTF8(uint32_t inCodePoint, std::string& ioText)
{
    if (inCodePoint < 0x80) {
        ioText += static_cast<char>(inCodePoint);
    } else if (inCodePoint < 0x800) {
        ioText += static_cast<char>(0xC0 | (inCodePoint >> 6));
        ioText += static_cast<char>(0x80 | (inCodePoint & 0x3F));
    } else if (inCodePoint < 0x10000) {
        ioText += static_cast<char>(0xE0 | (inCodePoint >> 12));
        ioText += static_cast<char>(0x80 | ((inCodePoint >> 6) & 0x3F));
        ioText += static_cast<char>(0x80 | (inCodePoint & 0x3F));
    } else {
        ioText += static_cast<char>(0xF0 | (inCodePoint >> 18));
        ioText += static_cast<char>(0x80 | ((inCodePoint >> 12) & 0x3F));
        ioText += static_cast<char>(0x80 | ((inCodePoint >> 6) & 0x3F));
        ioText += static_cast<char>(0x80 | (inCodePoint & 0x3F));
    }
}

// The text in standard UTF-8 (for iconv), or with one three-byte sequence per
// UTF-16 unit as the framework's UTF-8 encoding reads and writes it.
std::string SampleUTF8(int64_t inKind, bool inUnitByUnit)
{
    std::string text;
    if (inUnitByUnit) {
        for (char16_t unit : SampleUTF16(inKind))
            AppendUTF8(unit, text);
    } else {
        for (char32_t character : SampleText(inKind))
            AppendUTF8(character, text);
    }
    return text;
}

// Range 0 picks the text; range 1 is the normalize flag (composition on).
void GStringFromUTF8ToUTF16(benchmark::State& ioState)
{
    InstallProgramEncodings();
    const std::string utf8 = SampleUTF8(ioState.range(0), true);
    const bool compose = ioState.range(1) != 0;
    for (auto _ : ioState) {
        GString text(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int32_t>(utf8.size()),
                     GUTF8Encoding::GetInstance(), compose);
        GBuffer units;
        text.GetBuffer(units, GUnicodeEncoding::GetInstance());
        benchmark::DoNotOptimize(units.GetPtr());
    }
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(utf8.size()));
}

// The whole text through one iconv call into a buffer that always suffices.
void Iconv(const char* inTo, const char* inFrom, const char* inBytes, size_t inLength, std::vector<char>& ioOut)
{
    static thread_local std::string sOpenFor;
    static thread_local iconv_t sConverter = reinterpret_cast<iconv_t>(-1);
    const std::string key = std::string(inTo) + "<" + inFrom;
    if (sOpenFor != key) {
        if (sConverter != reinterpret_cast<iconv_t>(-1))
            iconv_close(sConverter);
        sConverter = iconv_open(inTo, inFrom);
        sOpenFor = key;
    }
    iconv(sConverter, nullptr, nullptr, nullptr, nullptr);
    char* source = const_cast<char*>(inBytes);
    size_t sourceLeft = inLength;
    char* target = ioOut.data();
    size_t targetLeft = ioOut.size();
    iconv(sConverter, &source, &sourceLeft, &target, &targetLeft);
    benchmark::DoNotOptimize(target);
}

void IconvUTF8ToUTF16(benchmark::State& ioState)
{
    const std::string utf8 = SampleUTF8(ioState.range(0), false);
    std::vector<char> out(utf8.size() * 2 + 16);
    for (auto _ : ioState)
        Iconv("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), out);
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(utf8.size()));
}

void GStringFromUTF16ToUTF8(benchmark::State& ioState)
{
    InstallProgramEncodings();
    const std::u16string units = SampleUTF16(ioState.range(0));
    const bool compose = ioState.range(1) != 0;
    for (auto _ : ioState) {
        GString text(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int32_t>(units.size() * 2),
                     GUnicodeEncoding::GetInstance(), compose);
        GBuffer bytes;
        text.GetBuffer(bytes, GUTF8Encoding::GetInstance());
        benchmark::DoNotOptimize(bytes.GetPtr());
    }
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(units.size() * 2));
}

void IconvUTF16ToUTF8(benchmark::State& ioState)
{
    const std::u16string units = SampleUTF16(ioState.range(0));
    std::vector<char> out(units.size() * 3 + 16);
    for (auto _ : ioState)
        Iconv("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(units.data()), units.size() * 2, out);
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(units.size() * 2));
}

// ---- MD4 -----------------------------------------------------------------------------------

const std::vector<unsigned char>& DigestInput()
{
    static const std::vector<unsigned char> sInput = [] {
        std::vector<unsigned char> bytes(16u << 20);
        uint32_t state = 12345;
        for (unsigned char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 24);
        }
        return bytes;
    }();
    return sInput;
}

void MD4Digester(benchmark::State& ioState)
{
    const std::vector<unsigned char>& input = DigestInput();
    unsigned char digest[16];
    for (auto _ : ioState) {
        GMD4Digester digester;
        digester.Update(input.data(), static_cast<uint32_t>(input.size()));
        digester.Finalize(digest);
        benchmark::DoNotOptimize(digest);
    }
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(input.size()));
}

#if G_BENCH_HAVE_OPENSSL
void OpenSSLMD4(benchmark::State& ioState)
{
    const std::vector<unsigned char>& input = DigestInput();
    unsigned char digest[MD4_DIGEST_LENGTH];
    for (auto _ : ioState) {
        MD4(input.data(), input.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(input.size()));
}
#endif

// ---- Containers ------------------------------------------------------------------------------

// 1,000 keys of 16 bytes each; another thousand of the same form that are
// never stored are the misses.
std::vector<std::string> Keys(int32_t inFirst = 0)
{
    std::vector<std::string> keys;
    for (int32_t i = inFirst; i < inFirst + 1000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "key-%04d-%07d", i, (i * 7919) % 10000000);
        keys.emplace_back(key, 16);
    }
    return keys;
}

void DictFindByteStrings(benchmark::State& ioState)
{
    const std::vector<std::string> keys = Keys();
    GDict<GBuffer, int32_t> dict;
    std::vector<GBuffer> probes;
    for (size_t i = 0; i < keys.size(); ++i) {
        GBuffer key(reinterpret_cast<const unsigned char*>(keys[i].data()), static_cast<int32_t>(keys[i].size()));
        dict.Set(key, static_cast<int32_t>(i));
        probes.push_back(key);
    }
    for (auto _ : ioState) {
        int64_t sum = 0;
        for (const GBuffer& probe : probes)
            sum += *dict.Find(probe);
        benchmark::DoNotOptimize(sum);
    }
    ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(probes.size()));
}

void UnorderedMapFindStrings(benchmark::State& ioState)
{
    const std::vector<std::string> keys = Keys();
    std::unordered_map<std::string, int32_t> map;
    for (size_t i = 0; i < keys.size(); ++i)
        map.emplace(keys[i], static_cast<int32_t>(i));
    const std::vector<std::string> probes = keys;
    for (auto _ : ioState) {
        int64_t sum = 0;
        for (const std::string& probe : probes)
            sum += map.find(probe)->second;
        benchmark::DoNotOptimize(sum);
    }
    ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(probes.size()));
}

void DictFindMissByteStrings(benchmark::State& ioState)
{
    GDict<GBuffer, int32_t> dict;
    for (const std::string& key : Keys())
        dict.Set(GBuffer(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int32_t>(key.size())), 1);
    std::vector<GBuffer> probes;
    for (const std::string& key : Keys(5000))
        probes.emplace_back(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int32_t>(key.size()));
    for (auto _ : ioState) {
        int64_t found = 0;
        for (const GBuffer& probe : probes)
            found += dict.Find(probe) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(probes.size()));
}

void UnorderedMapFindMissStrings(benchmark::State& ioState)
{
    std::unordered_map<std::string, int32_t> map;
    for (const std::string& key : Keys())
        map.emplace(key, 1);
    const std::vector<std::string> probes = Keys(5000);
    for (auto _ : ioState) {
        int64_t found = 0;
        for (const std::string& probe : probes)
            found += map.find(probe) != map.end();
        benchmark::DoNotOptimize(found);
    }
    ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(probes.size()));
}

void BufferAppendBytes(benchmark::State& ioState)
{
    const int64_t count = BenchLoops::AppendOneByOne<GBuffer>(
        ioState, [](GBuffer& ioBuffer, int32_t inIndex) { ioBuffer += static_cast<unsigned char>(inIndex); });
    ioState.SetItemsProcessed(ioState.iterations() * count);
}

void StringPushBackBytes(benchmark::State& ioState)
{
    const int64_t count = BenchLoops::AppendOneByOne<std::string>(
        ioState, [](std::string& ioBuffer, int32_t inIndex) { ioBuffer.push_back(static_cast<char>(inIndex)); });
    ioState.SetItemsProcessed(ioState.iterations() * count);
}

}  // namespace SideBySideLocal
}  // namespace

using namespace SideBySideLocal;

BENCHMARK(Allocator)->Arg(16)->Arg(64)->Arg(1000);
BENCHMARK(Malloc)->Arg(16)->Arg(64)->Arg(1000);
BENCHMARK(Allocator)->Arg(16)->Arg(64)->Arg(1000)->Threads(4)->UseRealTime();
BENCHMARK(Malloc)->Arg(16)->Arg(64)->Arg(1000)->Threads(4)->UseRealTime();
BENCHMARK(AllocatorBatchFreedShuffled)->Arg(16)->Arg(64)->Arg(1000)->Threads(4)->UseRealTime();
BENCHMARK(MallocBatchFreedShuffled)->Arg(16)->Arg(64)->Arg(1000)->Threads(4)->UseRealTime();
BENCHMARK(GStringFromUTF8ToUTF16)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0});
BENCHMARK(IconvUTF8ToUTF16)->Arg(0)->Arg(1);
BENCHMARK(GStringFromUTF16ToUTF8)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0});
BENCHMARK(IconvUTF16ToUTF8)->Arg(0)->Arg(1);
BENCHMARK(MD4Digester);
#if G_BENCH_HAVE_OPENSSL
BENCHMARK(OpenSSLMD4);
#endif
BENCHMARK(DictFindByteStrings);
BENCHMARK(UnorderedMapFindStrings);
BENCHMARK(DictFindMissByteStrings);
BENCHMARK(UnorderedMapFindMissStrings);
BENCHMARK(BufferAppendBytes)->Arg(1 << 16);
BENCHMARK(StringPushBackBytes)->Arg(1 << 16);
