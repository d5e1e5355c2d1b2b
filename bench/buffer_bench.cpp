// Byte buffer speed: appends, hashing, comparison and number texts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchLoops.h"
#include "core/GBuffer.h"

namespace {
namespace GBufferBench {

GBuffer MakeText(int32_t inLength, unsigned char inLast)
{
    GBuffer text;
    text.SetLength(inLength);
    unsigned char* bytes = text.GetWritePtr();
    for (int32_t i = 0; i < inLength; ++i)
        bytes[i] = static_cast<unsigned char>('a' + i % 26);
    if (inLength > 0)
        bytes[inLength - 1] = inLast;
    return text;
}

void AppendBytes(benchmark::State& ioState)
{
    const int64_t count = BenchLoops::AppendOneByOne<GBuffer>(
        ioState, [](GBuffer& ioBuffer, int32_t inIndex) { ioBuffer += static_cast<unsigned char>(inIndex); });
    ioState.SetBytesProcessed(ioState.iterations() * count);
}
BENCHMARK(AppendBytes)->Arg(64)->Arg(4096)->Arg(1 << 20);

void AppendUnits(benchmark::State& ioState)
{
    const int64_t count = BenchLoops::AppendOneByOne<GBuffer>(
        ioState, [](GBuffer& ioBuffer, int32_t inIndex) { ioBuffer += static_cast<unsigned short>(inIndex); });
    ioState.SetBytesProcessed(ioState.iterations() * count * 2);
}
BENCHMARK(AppendUnits)->Arg(64)->Arg(4096);

void AppendRuns(benchmark::State& ioState)
{
    const GBuffer run("a run of bytes ");
    const int64_t count =
        BenchLoops::AppendOneByOne<GBuffer>(ioState, [&run](GBuffer& ioBuffer, int32_t) { ioBuffer += run; });
    ioState.SetBytesProcessed(ioState.iterations() * count * run.GetLength());
}
BENCHMARK(AppendRuns)->Arg(16)->Arg(4096);

void Hash(benchmark::State& ioState)
{
    const GBuffer text = MakeText(static_cast<int32_t>(ioState.range(0)), 'z');
    for (auto _ : ioState)
        benchmark::DoNotOptimize(text.GetHash());
    ioState.SetBytesProcessed(ioState.iterations() * text.GetLength());
}
BENCHMARK(Hash)->Arg(8)->Arg(64)->Arg(4096);

void CompareEqualPrefix(benchmark::State& ioState)
{
    const int32_t length = static_cast<int32_t>(ioState.range(0));
    const GBuffer left = MakeText(length, 'y');
    const GBuffer right = MakeText(length, 'z');
    for (auto _ : ioState) {
        benchmark::DoNotOptimize(left == right);
        benchmark::DoNotOptimize(left < right);
    }
    ioState.SetBytesProcessed(ioState.iterations() * length * 2);
}
BENCHMARK(CompareEqualPrefix)->Arg(8)->Arg(64)->Arg(4096);

void FindSubBuffer(benchmark::State& ioState)
{
    const GBuffer text = MakeText(static_cast<int32_t>(ioState.range(0)), '!');
    const GBuffer pattern("xyz!");
    for (auto _ : ioState)
        benchmark::DoNotOptimize(text.FindSubBuffer(pattern));
    ioState.SetBytesProcessed(ioState.iterations() * text.GetLength());
}
BENCHMARK(FindSubBuffer)->Arg(4096);

void IntegerText(benchmark::State& ioState)
{
    GBuffer buffer;
    int32_t value = -123456789;
    for (auto _ : ioState) {
        buffer.Set(value++);
        benchmark::DoNotOptimize(buffer.GetRawData());
    }
}
BENCHMARK(IntegerText);

void RealText(benchmark::State& ioState)
{
    GBuffer buffer;
    double value = 3.14159265358979;
    for (auto _ : ioState) {
        buffer.Set(value);
        value += 0.001;
        benchmark::DoNotOptimize(buffer.GetRawData());
    }
}
BENCHMARK(RealText);

void RealTextHighPrecision(benchmark::State& ioState)
{
    GBuffer buffer;
    double value = 6.02214076e23;
    for (auto _ : ioState) {
        buffer.SetWithHighPrecision(value);
        value *= 1.001;
        benchmark::DoNotOptimize(buffer.GetRawData());
    }
}
BENCHMARK(RealTextHighPrecision);

void RealTextWithFormat(benchmark::State& ioState)
{
    GBuffer buffer;
    const GBuffer format("%.15g");
    double value = 2.718281828459045;
    for (auto _ : ioState) {
        buffer.Set(value, format);
        value += 0.001;
        benchmark::DoNotOptimize(buffer.GetRawData());
    }
}
BENCHMARK(RealTextWithFormat);

void ReadReal(benchmark::State& ioState)
{
    const GBuffer text("-12345.6789e-3");
    for (auto _ : ioState)
        benchmark::DoNotOptimize(text.GetReal());
}
BENCHMARK(ReadReal);

}  // namespace GBufferBench
}  // namespace
