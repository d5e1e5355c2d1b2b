// The framework beside the standard alternatives, pair by pair in one
// program: each framework case is followed by the same work done by the
// alternative (the C heap, iconv, OpenSSL's MD4, the standard containers).
// Ratios are read from the pairs' times; these are figures, not tests.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#if G_BENCH_HAVE_OPENSSL
#include <openssl/md4.h>
#endif

#include "core/GASCIIEncoding.h"
#include "core/GAllocator.h"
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

void Allocator(benchmark::State& ioState)
{
    GAllocator& allocator = GAllocator::GetInstance();
    const uint32_t size = static_cast<uint32_t>(ioState.range(0));
    for (auto _ : ioState) {
        void* block = allocator.Alloc(size);
        benchmark::DoNotOptimize(block);
        allocator.Free(block, size);
    }
}

void Malloc(benchmark::State& ioState)
{
    const std::size_t size = static_cast<std::size_t>(ioState.range(0));
    for (auto _ : ioState) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

// ---- Text conversion --------------------------------------------------------------------

using GTestSupport::InstallProgramEncodings;

// 1 MiB of UTF-8: mostly ASCII (range 0) or mostly CJK (range 1), with a few
// accented letters, as real text has.
std::string SampleUTF8(int64_t inKind)
{
    const std::string ascii = "The quick brown fox jumps over the lazy dog. Caf\xC3\xA9 na\xC3\xAFve. ";
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82"
                            "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE3\x80\x81\xED\x95\x9C\xEA\xB8\x80 ";
    const std::string& piece = inKind == 0 ? ascii : cjk;
    std::string text;
    while (text.size() + piece.size() <= (1u << 20))
        text += piece;
    return text;
}

std::u16string SampleUTF16(int64_t inKind)
{
    InstallProgramEncodings();
    const std::string utf8 = SampleUTF8(inKind);
    GString text(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int32_t>(utf8.size()),
                 GUTF8Encoding::GetInstance(), true);
    GBuffer units;
    text.GetBuffer(units, GUnicodeEncoding::GetInstance());
    return std::u16string(reinterpret_cast<const char16_t*>(units.GetPtr()), static_cast<size_t>(units.GetLength() / 2));
}

void GStringFromUTF8ToUTF16(benchmark::State& ioState)
{
    InstallProgramEncodings();
    const std::string utf8 = SampleUTF8(ioState.range(0));
    for (auto _ : ioState) {
        GString text(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int32_t>(utf8.size()),
                     GUTF8Encoding::GetInstance(), true);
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
    const std::string utf8 = SampleUTF8(ioState.range(0));
    std::vector<char> out(utf8.size() * 2 + 16);
    for (auto _ : ioState)
        Iconv("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), out);
    ioState.SetBytesProcessed(ioState.iterations() * static_cast<int64_t>(utf8.size()));
}

void GStringFromUTF16ToUTF8(benchmark::State& ioState)
{
    const std::u16string units = SampleUTF16(ioState.range(0));
    for (auto _ : ioState) {
        GString text(reinterpret_cast<const unsigned char*>(units.data()), static_cast<int32_t>(units.size() * 2),
                     GUnicodeEncoding::GetInstance(), true);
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

// 1,000 keys of 16 bytes each.
std::vector<std::string> Keys()
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < 1000; ++i) {
        char key[17];
        std::snprintf(key, sizeof key, "key-%04d-%07d", i, i * 7919);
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

void BufferAppendBytes(benchmark::State& ioState)
{
    const int32_t count = static_cast<int32_t>(ioState.range(0));
    for (auto _ : ioState) {
        GBuffer buffer;
        for (int32_t i = 0; i < count; ++i)
            buffer += static_cast<unsigned char>(i);
        benchmark::DoNotOptimize(buffer.GetPtr());
    }
    ioState.SetItemsProcessed(ioState.iterations() * count);
}

void StringPushBackBytes(benchmark::State& ioState)
{
    const int32_t count = static_cast<int32_t>(ioState.range(0));
    for (auto _ : ioState) {
        std::string buffer;
        for (int32_t i = 0; i < count; ++i)
            buffer.push_back(static_cast<char>(i));
        benchmark::DoNotOptimize(buffer.data());
    }
    ioState.SetItemsProcessed(ioState.iterations() * count);
}

}  // namespace SideBySideLocal
}  // namespace

using namespace SideBySideLocal;

BENCHMARK(Allocator)->Arg(16)->Arg(64)->Arg(1000);
BENCHMARK(Malloc)->Arg(16)->Arg(64)->Arg(1000);
BENCHMARK(Allocator)->Arg(16)->Arg(64)->Arg(1000)->Threads(4);
BENCHMARK(Malloc)->Arg(16)->Arg(64)->Arg(1000)->Threads(4);
BENCHMARK(GStringFromUTF8ToUTF16)->Arg(0)->Arg(1);
BENCHMARK(IconvUTF8ToUTF16)->Arg(0)->Arg(1);
BENCHMARK(GStringFromUTF16ToUTF8)->Arg(0)->Arg(1);
BENCHMARK(IconvUTF16ToUTF8)->Arg(0)->Arg(1);
BENCHMARK(MD4Digester);
#if G_BENCH_HAVE_OPENSSL
BENCHMARK(OpenSSLMD4);
#endif
BENCHMARK(DictFindByteStrings);
BENCHMARK(UnorderedMapFindStrings);
BENCHMARK(BufferAppendBytes)->Arg(1 << 16);
BENCHMARK(StringPushBackBytes)->Arg(1 << 16);
