// Function objects: the grid stepper, the composer and pair, sampled
// functions (linear and cubic, encoding and decoding), the encoder and
// decoder, and the shading adapter.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/GSampledFunction.h"
#include "geometry/GShadingFunctionAdapter.h"
#include "tests/geometry/GeometryTestFunctions.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace GFunctionTests {

using namespace GGeometryTest;

namespace {

// Builds a table in list order, so that bounds and samples can be written inline. Bounds are flat
// pairs: {0, 1, 5, 6} means 0 to 1 for the first input and 5 to 6 for the second.
GTable<double> Table(std::initializer_list<double> inValues)
{
    GTable<double> table;
    for (double v : inValues)
        table.Append(v);
    return table;
}

// The integer counterpart, for the number of samples along each input.
GTable<int32_t> Sizes(std::initializer_list<int32_t> inValues)
{
    GTable<int32_t> table;
    for (int32_t v : inValues)
        table.Append(v);
    return table;
}

TEST(GDomainStepperTest, OdometerWithExactMaxima)
{
    GTable<uint32_t> counts;
    counts.Append(3);
    counts.Append(2);
    GDomainStepper stepper(Table({0, 1, 5, 6}), counts);
    // The first input runs fastest. Three values over 0 to 1 are 0.5 apart, and the second input
    // moves from 5 to 6 only after the first has gone through all three, which makes 3 * 2 = 6
    // points.
    const double expected[6][2] = {{0, 5}, {0.5, 5}, {1, 5}, {0, 6}, {0.5, 6}, {1, 6}};
    GTable<double> point;
    for (const auto& e : expected) {
        ASSERT_TRUE(stepper.GetNextValue(point));
        ASSERT_EQ(2, point.GetCount());
        EXPECT_EQ(e[0], point[0]);
        EXPECT_EQ(e[1], point[1]);
    }
    EXPECT_FALSE(stepper.GetNextValue(point));
    EXPECT_EQ(1.0, point[0]);  // untouched

    // The last value is the stored maximum, not min + (n - 1) * step.
    GDomainStepper tenths(Table({0, 0.3}), 4u);
    // Starts outside the domain, so a stepper that yields nothing fails the check below.
    double last = -1;
    while (tenths.GetNextValue(point))
        last = point[0];
    EXPECT_EQ(0.3, last);

    // With a count of one, the first value is also the last, so it is the maximum 7 and not the
    // minimum 2.
    GDomainStepper single(Table({2, 7}), 1u);
    ASSERT_TRUE(single.GetNextValue(point));
    EXPECT_EQ(7.0, point[0]);
    EXPECT_FALSE(single.GetNextValue(point));

    // No inputs still make one grid point, the empty one, before the stepper ends.
    GDomainStepper empty(GTable<double>(), 3u);
    EXPECT_TRUE(empty.GetNextValue(point));
    EXPECT_EQ(0, point.GetCount());
    EXPECT_FALSE(empty.GetNextValue(point));
}

TEST(GFunctionCompositionTest, ComposerAndPair)
{
    const LambdaFunction twice = MakeCurve(0, 1, 0, 2, [](double x) { return 2 * x; });
    const LambdaFunction plusOne = MakeCurve(0, 2, 1, 3, [](double x) { return x + 1; });
    // Five inputs spread over 0 to 1 go through both functions, giving 2x + 1. Index 2 is x = 0.5,
    // hence 2.
    GFunctionComposer composer(&twice, &plusOne, 5);
    GTable<GTable<double>> values;
    composer.GetInterpollatedValues(values);
    ASSERT_EQ(5, values.GetCount());
    EXPECT_EQ(1.0, values[0][0]);
    EXPECT_EQ(2.0, values[2][0]);
    EXPECT_EQ(3.0, values[4][0]);

    // The first function feeds the second: 0.5 becomes 1, then 2. The pointer comparisons check
    // that the pair hands out the first function's own domain table and the second's own range,
    // not copies.
    const GFunctionPair pair(&twice, &plusOne);
    EXPECT_EQ(2.0, OutputAt(pair, 0.5));
    EXPECT_EQ(&twice.GetDomain(), &pair.GetDomain());
    EXPECT_EQ(plusOne.GetRange(), pair.GetRange());
    const LambdaFunction noRange({0, 1}, {}, [](const GTable<double>&, GTable<double>&) {}, false);
    // A second function without a range leaves the pair without one too, reported as null rather
    // than as an empty table.
    EXPECT_EQ(nullptr, GFunctionPair(&twice, &noRange).GetRange());
    GFunctionPair copy(pair);
    EXPECT_FALSE(copy.CanSetNumberOfOutputValues(2));
    EXPECT_FALSE(copy.SetNumberOfOutputValues(2));
}

// Builds a one-input function whose domain is 0 to count - 1, so with the default Encode an input
// is directly a grid position. Range and sample range are the same, so the default Decode leaves
// sample values as they are, and expected results can be read off the samples.
GSampledFunction Linear(std::initializer_list<double> inSamples, double inLow, double inHigh, int32_t inOrder)
{
    GSampledFunction function;
    const int32_t count = static_cast<int32_t>(inSamples.size());
    function.SetDomain(Table({0, double(count - 1)}));
    function.SetRange(Table({inLow, inHigh}));
    function.SetSamples(Table(inSamples), Sizes({count}), Table({inLow, inHigh}));
    function.SetOrder(inOrder);
    return function;
}

TEST(GSampledFunctionTest, LinearOrder)
{
    const GSampledFunction f = Linear({0, 10, 40, 90, 100}, 0, 100, 1);
    // 2.5 lies halfway between samples 40 and 90, giving 65; 3.9 gives 90 + 0.9 * 10 = 99. The
    // inputs -1 and 10 are outside the domain and take the end samples.
    const struct {
        double x, y;
    } cases[] = {{2.5, 65}, {4, 100}, {3.9, 99}, {0, 0}, {-1, 0}, {10, 100}, {0.25, 2.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.y, OutputAt(f, c.x)) << c.x;
    EXPECT_EQ(0.0, OutputAt(f, std::nan("")));

    // One sample makes the domain 0 to 0, so there is no second neighbour to interpolate with.
    GSampledFunction constant = Linear({7}, 0, 10, 1);
    EXPECT_EQ(7.0, OutputAt(constant, 0.3));
    // An Encode beyond the grid still gives positions no higher than Size - 1.
    GSampledFunction encoded = Linear({0, 10, 40, 90, 100}, 0, 100, 1);
    // Maps the domain 0 to 4 onto 0 to 10. Input 3 encodes to 7.5, which is held at position 4,
    // the last sample; 0.6 encodes to 1.5, halfway between 10 and 40.
    encoded.SetEncode(Table({0, 10}));
    EXPECT_EQ(100.0, OutputAt(encoded, 3));
    EXPECT_EQ(25.0, OutputAt(encoded, 0.6));  // encoded 1.5
}

TEST(GSampledFunctionTest, DecodingAndClamping)
{
    // Samples in 0..255 decoded onto 0..1, then clamped to the range.
    GSampledFunction f;
    f.SetDomain(Table({0, 1}));
    f.SetRange(Table({0, 0.5}));
    f.SetSamples(Table({0, 255}), Sizes({2}), Table({0, 255}));
    f.SetDecode(Table({0, 1}));
    // 0.2 interpolates to 51, and 51 / 255 decodes back to 0.2. At 0.9 the decoded value 0.9
    // exceeds the range and is cut to 0.5.
    EXPECT_DOUBLE_EQ(0.2, OutputAt(f, 0.2));
    EXPECT_EQ(0.5, OutputAt(f, 0.9));
    // A sample range of no width decodes to the decode minimum, not NaN.
    GSampledFunction flat = Linear({3, 3}, 3, 3, 3);
    EXPECT_EQ(3.0, OutputAt(flat, 0.5));
    // Reading a single sample applies the range too: the second sample, 255, decodes to 1 and
    // comes out as 0.5.
    GTable<double> sample;
    f.GetDecodedSample(Table({1.7}), sample);
    EXPECT_EQ(0.5, sample[0]);
    f.GetDecodedSample(Table({0}), sample);
    EXPECT_EQ(0.0, sample[0]);
}

TEST(GSampledFunctionTest, CubicOrder)
{
    // Samples on a line: exact between positions 2 and Size - 3, and at every
    // integer position.
    const GSampledFunction line = Linear({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 0, 90, 3);
    // Size is 10, so the straight stretch runs from 2 to 7. Outside it only integer positions are
    // checked.
    for (double e : {2.0, 2.5, 3.25, 4.5, 5.75, 6.0, 7.0})
        EXPECT_NEAR(10 * e, OutputAt(line, e), 1e-12) << e;
    for (int k = 0; k <= 9; ++k)
        EXPECT_EQ(10.0 * k, OutputAt(line, k)) << k;
    // Mirrored neighbours near the ends, against values worked out from the
    // same weights with a bisection for the parameter.
    const GSampledFunction squares = Linear({0, 1, 4, 9, 16}, 0, 16, 3);
    // The expected values are not the squares themselves: 2.5 gives about 5.898, not 6.25. They
    // pin the cubic weights, so a change to the weights or the mirroring shows here.
    const struct {
        double e, y;
    } cases[] = {{0.5, 0.29854999999999990}, {1.25, 1.5920381531382246}, {2.5, 5.898349999999999}, {3.75, 15.185461571351462}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.y, OutputAt(squares, c.e), 1e-12) << c.e;
    // Fewer than four samples: neighbour indices that mirroring leaves
    // outside the grid are clamped into it (here s2 = 0, s-1 = s3 = s-2 = 10).
    const GSampledFunction two = Linear({0, 10}, 0, 10, 3);
    // Straight interpolation would give 5 at the middle; the clamped neighbours move it to about
    // 5.25.
    EXPECT_NEAR(5.250124999999999, OutputAt(two, 0.5), 1e-12);
    EXPECT_EQ(10.0, OutputAt(two, 1.0));
}

TEST(GSampledFunctionTest, TwoInputsInGridOrder)
{
    const LambdaFunction plane({0, 2, 0, 1}, {0, 100}, [](const GTable<double>& in, GTable<double>& out) {
        out.SetCount(1);
        out[0] = in[0] + 10 * in[1];
    });
    GSampledFunction sampled(plane, Sizes({3, 2}));
    // Each of the 3 * 2 grid points costs exactly one call of the source function.
    EXPECT_EQ(6, plane.fCalls);
    // The first input varies fastest: x = 0, 1, 2 at y = 0, then the same at y = 1.
    const double expected[] = {0, 1, 2, 10, 11, 12};
    ASSERT_EQ(6, sampled.GetSamples().GetCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], sampled.GetSamples()[i]);
    GTable<double> out;
    // Interpolates along both inputs: 1.5 at y = 0 and 11.5 at y = 1, whose middle is 6.5.
    sampled.GetOutputValues(Table({1.5, 0.5}), out);
    EXPECT_DOUBLE_EQ(6.5, out[0]);
    EXPECT_EQ(2, sampled.GetNumberOfInputValues());
    EXPECT_EQ(1, sampled.GetNumberOfOutputValues());
}

TEST(GSampledFunctionTest, DefaultsAreMadeOnceAndCopiesOwnTheirs)
{
    GSampledFunction f = Linear({0, 1, 2}, 0, 2, 1);
    // The getters must run before the setters below, since the first request creates the defaults:
    // Encode ends at Size - 1 = 2, Decode at the range's maximum 2.
    const GTable<double>& encode = f.GetEncode();
    EXPECT_EQ(2.0, encode[1]);
    EXPECT_EQ(2.0, f.GetDecode()[1]);
    // A rebuilt Encode would now end at 4 and a rebuilt Decode at 9. The size no longer matches
    // the three samples, so from here on f is only copied and its tables read, not evaluated.
    f.SetNumberOfSamplesPerInputDimension(Sizes({5}));
    f.SetRange(Table({0, 9}));
    EXPECT_EQ(2.0, f.GetEncode()[1]);  // not rebuilt
    EXPECT_EQ(2.0, f.GetDecode()[1]);

    GSampledFunction copy(f);
    EXPECT_NE(&f.GetEncode(), &copy.GetEncode());
    copy.SetEncode(Table({0, 4}));
    EXPECT_EQ(2.0, f.GetEncode()[1]);
    EXPECT_EQ(4.0, copy.GetEncode()[1]);
    GSampledFunction assigned;
    // Assignment must copy the tables as well: changing the source's Decode afterwards leaves the
    // 2 in place.
    assigned = copy;
    copy.SetDecode(Table({5, 6}));
    EXPECT_EQ(2.0, assigned.GetDecode()[1]);

    // Changing the order resizes the scratch: evaluation still works.
    GSampledFunction reordered = Linear({0, 10, 20, 30, 40}, 0, 40, 3);
    reordered.SetOrder(1);
    EXPECT_EQ(15.0, OutputAt(reordered, 1.5));
    EXPECT_EQ(1, reordered.GetOrder());
}

TEST(GSampledFunctionTest, SampledFromAFunctionAndAChain)
{
    const LambdaFunction square = MakeCurve(0, 1, 0, 1, [](double x) { return x * x; });
    const GSampledFunction sampled(square, 5);
    // These inputs are the five grid points, where the sample itself comes back. Between them
    // interpolation need not give x * x.
    for (double x : {0.0, 0.25, 0.5, 0.75, 1.0})
        EXPECT_DOUBLE_EQ(x * x, OutputAt(sampled, x));
    const LambdaFunction half = MakeCurve(0, 1, 0, 0.5, [](double x) { return x / 2; });
    GTable<const GFunction*> chain;
    chain.Append(&square);
    chain.Append(&half);
    // Applied in table order: 0.5 squared is 0.25, halved 0.125; the reverse order would give
    // 0.0625. The range comes from the last function.
    const GSampledFunction chained(chain, Sizes({3}));
    EXPECT_EQ(0.5, chained.GetRange()->operator[](1));
    EXPECT_DOUBLE_EQ(0.125, OutputAt(chained, 0.5));
}

TEST(GEncoderTest, CodesBothWays)
{
    const GEncoder encoder(Table({0, 1}), 8);
    EXPECT_EQ(255u, encoder(1.0));
    // 0.5 * 255 is 127.5 and the fraction is dropped, not rounded up. Values below the bounds are
    // held at the minimum, code 0.
    EXPECT_EQ(127u, encoder(0.5));
    EXPECT_EQ(0u, encoder(-3.0));
    // At 32 bits the highest code fills the whole unsigned type. The second value has its own
    // bounds: 0 is the middle of -1 to 1, so 2147483647.5 is cut to 2147483647.
    const GEncoder wide(Table({0, 1, -1, 1}), 32);
    GTable<uint32_t> codes;
    wide(Table({1.0, 0.0}), codes);
    ASSERT_EQ(2, codes.GetCount());
    EXPECT_EQ(4294967295u, codes[0]);
    EXPECT_EQ(2147483647u, codes[1]);
    const GDecoder decoder(Table({0, 1}), 8);
    EXPECT_EQ(1.0, decoder(255.0));
    // The bounds cover one value only: 51 / 255 gives 0.2, while the 7 has no bounds and stays
    // unchanged.
    GTable<double> values = Table({51, 7});
    decoder(values);
    EXPECT_DOUBLE_EQ(0.2, values[0]);
    EXPECT_EQ(7.0, values[1]);
}

TEST(GShadingFunctionAdapterTest, OutputsAndCounts)
{
    LambdaFunction red = MakeCurve(0, 1, 0, 1, [](double x) { return x; });
    LambdaFunction green = MakeCurve(0, 1, 0, 1, [](double x) { return 1 - x; });
    LambdaFunction blue = MakeCurve(0, 1, 0, 1, [](double) { return 0.25; });
    GTable<GFunction*> three;
    three.Append(&red);
    three.Append(&green);
    three.Append(&blue);
    // Several functions share the one input, and their outputs are joined in table order. No
    // single range table exists then, so GetRange is null, yet the element count still reports two
    // per output.
    GShadingFunctionAdapter adapter(three);
    GTable<double> out;
    adapter.GetOutputValues(Table({0.25}), out);
    ASSERT_EQ(3, out.GetCount());
    EXPECT_EQ(0.25, out[0]);
    EXPECT_EQ(0.75, out[1]);
    EXPECT_EQ(0.25, out[2]);
    EXPECT_EQ(nullptr, adapter.GetRange());
    EXPECT_EQ(3, adapter.GetNumberOfOutputValues());
    EXPECT_EQ(6, adapter.GetNrRangeElements());
    EXPECT_EQ(2, adapter.GetNrDomainElements());
    // The first two functions keep one output each and the last takes the rest, so blue is asked
    // for 4 - 2 = 2.
    EXPECT_TRUE(adapter.SetNumberOfOutputValues(4));
    EXPECT_EQ(2, blue.fAskedOutputs);
    EXPECT_FALSE(adapter.CanSetNumberOfOutputValues(2));  // the last would get 0

    LambdaFunction rgb({0, 1}, {0, 1, 0, 1, 0, 1}, [](const GTable<double>&, GTable<double>& o) {
        o.SetCount(3);
        o[0] = o[1] = o[2] = 1;
    });
    GTable<GFunction*> one;
    one.Append(&rgb);
    // A single function is passed through, with all its outputs and its own range table.
    const GShadingFunctionAdapter single(one);
    EXPECT_EQ(3, single.GetNumberOfOutputValues());
    EXPECT_EQ(rgb.GetRange(), single.GetRange());

    GTable<GFunction*> none;
    // Without functions there is nothing to ask, so the counts are 0 and the domain is an empty
    // table.
    GShadingFunctionAdapter empty(none);
    EXPECT_FALSE(empty.CanSetNumberOfOutputValues(1));
    EXPECT_EQ(0, empty.GetNumberOfInputValues());
    EXPECT_EQ(0, empty.GetDomain().GetCount());
}

}  // namespace

}  // namespace GFunctionTests
