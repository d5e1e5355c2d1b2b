// Sampled-function evaluation (linear and cubic) and curve generation with
// fitting through about a thousand sampled points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/GCurveGenerator.h"
#include "geometry/GSampledFunction.h"

namespace {

// y = f(x) on [0, 1] with the range [-2, 2].
class WaveFunction : public GFunction {
public:
    WaveFunction()
    {
        fDomain.Append(0.0);
        fDomain.Append(1.0);
        fRange.Append(-2.0);
        fRange.Append(2.0);
    }
    void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const override
    {
        outOutputs.SetCount(1);
        outOutputs[0] = std::sin(6.0 * inInputs[0]) + 0.5 * inInputs[0];
    }
    int32_t GetNumberOfInputValues() const override { return 1; }
    int32_t GetNumberOfOutputValues() const override { return 1; }
    int32_t GetNrDomainElements() const override { return 2; }
    int32_t GetNrRangeElements() const override { return 2; }
    const GTable<double>& GetDomain() const override { return fDomain; }
    const GTable<double>* GetRange() const override { return &fRange; }

private:
    GTable<double> fDomain;
    GTable<double> fRange;
};

void BM_SampledFunctionEvaluate(benchmark::State& state)
{
    const WaveFunction wave;
    GSampledFunction sampled(wave, 1000);
    sampled.SetOrder(static_cast<int32_t>(state.range(0)));
    GTable<double> input;
    input.Append(0.0);
    GTable<double> output;
    double x = 0.0;
    for (auto _ : state) {
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
        input[0] = x;
        sampled.GetOutputValues(input, output);
        benchmark::DoNotOptimize(output[0]);
    }
}
BENCHMARK(BM_SampledFunctionEvaluate)->Arg(1)->Arg(3);

void BM_CurveFromThousandPoints(benchmark::State& state)
{
    const WaveFunction wave;
    // The graph is about four times as long as the domain is wide: 256
    // samples put about a thousand points along it.
    GCurveGenerator generator(256);
    GTable<GPointBase<double>> points;
    generator.SampleEqually(wave, points);
    state.counters["points"] = points.GetCount();
    for (auto _ : state) {
        GTable<GCubicBezierCurve> curves;
        generator.GetCurve(wave, curves);
        benchmark::DoNotOptimize(curves.GetCount());
        state.counters["segments"] = curves.GetCount();
    }
}
BENCHMARK(BM_CurveFromThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace
