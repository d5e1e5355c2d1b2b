/*
 * Builds interpolated functions from sample tables and converts between values and integer codes.
 * A sampled function is filled by running a chain of source functions over every grid point, or by
 * setting its tables directly. Evaluation clamps and encodes each input to a grid position,
 * recurses from the last dimension down to the first while collecting neighbours, then maps the
 * blended samples through Decode. The recursion passes its grid point through fCurrentIndex and
 * keeps partial results in fScratch, so UpdateCache must run after each change of domain, range or
 * order. The encoder and decoder at the end share only the code-width helper.
 */
#include "geometry/GSampledFunction.h"

#include <cmath>
#include <cstdlib>

#include "geometry/GMathLib.h"

namespace {

// The largest code of a bit width (1 to 32; other widths are brought into
// that interval).
uint32_t LargestCode(int64_t inBits)
{
    if (inBits < 1)
        inBits = 1;
    // Returned directly, because the cast below would be asked for values beyond 32 bits for wider
    // widths. For smaller widths the formula applies: 8 bits give 256 - 1 = 255.
    if (inBits >= 32)
        return 4294967295u;
    return static_cast<uint32_t>((uint64_t(1) << inBits) - 1);
}

// A neighbour index brought into the grid: mirrored at the upper end,
// reflected at the lower end, and clamped when a grid of fewer than four
// samples still leaves it outside.
int32_t MirrorIndex(int32_t inIndex, int32_t inSize)
{
    // The order matters: the upper mirror can produce a negative index, which the reflection then
    // turns positive. With 5 samples, 6 becomes 2 * 4 - 6 = 2 and -2 becomes 2. With 2 samples, 4
    // becomes -2, then 2, and only the clamp brings it to 1.
    int32_t index = inIndex;
    if (index > inSize - 1)
        index = 2 * (inSize - 1) - index;
    if (index < 0)
        index = std::abs(index);
    if (index > inSize - 1)
        index = inSize - 1;
    if (index < 0)
        index = 0;
    return index;
}

}  // namespace

GSampledFunction::GSampledFunction() : fOrder(1), fNumInputs(0), fNumOutputs(0)
{
    UpdateCache();
}

GSampledFunction::GSampledFunction(const GFunction& inSource, int32_t inCount) : GSampledFunction()
{
    GTable<int32_t> counts;
    for (int32_t i = 0; i < inSource.GetNrDomainElements() / 2; ++i)
        counts.Append(inCount);
    GTable<const GFunction*> chain;
    chain.Append(&inSource);
    Sample(chain, counts);
}

GSampledFunction::GSampledFunction(const GFunction& inSource, const GTable<int32_t>& inCounts) : GSampledFunction()
{
    GTable<const GFunction*> chain;
    chain.Append(&inSource);
    Sample(chain, inCounts);
}

GSampledFunction::GSampledFunction(GTable<const GFunction*>& inChain, const GTable<int32_t>& inCounts)
    : GSampledFunction()
{
    Sample(inChain, inCounts);
}

GSampledFunction::GSampledFunction(const GSampledFunction& inOther) : GFunction(inOther), fOrder(1), fNumInputs(0), fNumOutputs(0)
{
    *this = inOther;
}

GSampledFunction& GSampledFunction::operator=(const GSampledFunction& inOther)
{
    if (this == &inOther)
        return *this;
    fOrder = inOther.fOrder;
    fDomain = inOther.fDomain;
    fRange = inOther.fRange;
    fSamples = inOther.fSamples;
    fSize = inOther.fSize;
    fSampleRange = inOther.fSampleRange;
    // A default that has not been made yet stays null in the copy, which then builds its own from
    // its own tables on first use.
    fEncode.Reset(inOther.fEncode.IsNull() ? nullptr : new GTable<double>(*inOther.fEncode));
    fDecode.Reset(inOther.fDecode.IsNull() ? nullptr : new GTable<double>(*inOther.fDecode));
    UpdateCache();
    return *this;
}

GSampledFunction::~GSampledFunction() = default;

// Appends to fSamples without clearing it, so it relies on being called on a freshly constructed
// object, as the constructors do. An empty chain leaves the function in its default state.
void GSampledFunction::Sample(GTable<const GFunction*>& inChain, const GTable<int32_t>& inCounts)
{
    if (inChain.IsEmpty())
        return;
    const GFunction& first = *inChain[0];
    const GFunction& last = *inChain[inChain.GetCount() - 1];
    fDomain = first.GetDomain();
    if (last.GetRange() != nullptr)
        fRange = *last.GetRange();
    const int32_t inputs = fDomain.GetCount() / 2;
    GTable<uint32_t> stepCounts;
    fSize.RemoveAll();
    for (int32_t i = 0; i < inputs; ++i) {
        const int32_t count = i < inCounts.GetCount() ? inCounts[i] : 1;
        fSize.Append(count);
        stepCounts.Append(static_cast<uint32_t>(count));
    }
    // GetSample computes offsets with the first input varying fastest, so the points must arrive
    // in that order for the appended samples to be found again.
    GDomainStepper stepper(fDomain, stepCounts);
    GTable<double> point;
    GTable<double> values;
    GTable<double> next;
    while (stepper.GetNextValue(point)) {
        // The chain works on a copy, so the stepper gets its own point back unchanged. Input and
        // output are separate tables because a function may resize its output before reading its
        // inputs, as GetOutputValues here does.
        values = point;
        for (int32_t i = 0; i < inChain.GetCount(); ++i) {
            inChain[i]->GetOutputValues(values, next);
            values = next;
        }
        fSamples.Append(values);
    }
    // With the sample range equal to the range, the default Decode maps each sample onto itself.
    fSampleRange = fRange;
    UpdateCache();
}

void GSampledFunction::UpdateCache()
{
    fNumInputs = fDomain.GetCount() / 2;
    fNumOutputs = fRange.GetCount() / 2;
    fEncodedInputs.SetCount(fNumInputs);
    fCurrentIndex.SetCount(fNumInputs);
    fScratch.SetCount(fNumInputs);
    // Linear interpolation needs two neighbours per dimension, any other order six. The test must
    // match the one in GetOutputValuesSelf, which indexes these tables without checking. Each
    // dimension has its own set, so results held at one level survive the recursion into the
    // levels below.
    const int32_t tables = fOrder == 1 ? 2 : 6;
    for (int32_t i = 0; i < fNumInputs; ++i) {
        fScratch[i].SetCount(tables);
        for (int32_t j = 0; j < tables; ++j)
            fScratch[i][j].SetCount(fNumOutputs);
    }
}

void GSampledFunction::SetRange(const GTable<double>& inRange)
{
    // GetRange hands out this very table, so a caller may pass it back; the copy is then skipped.
    if (&inRange != &fRange)
        fRange = inRange;
    UpdateCache();
}

void GSampledFunction::SetDomain(const GTable<double>& inDomain)
{
    if (&inDomain != &fDomain)
        fDomain = inDomain;
    UpdateCache();
}

void GSampledFunction::SetEncode(const GTable<double>& inEncode)
{
    if (fEncode.IsNull())
        fEncode.Reset(new GTable<double>(inEncode));
    else if (fEncode.Get() != &inEncode)
        *fEncode = inEncode;
}

void GSampledFunction::SetDecode(const GTable<double>& inDecode)
{
    if (fDecode.IsNull())
        fDecode.Reset(new GTable<double>(inDecode));
    else if (fDecode.Get() != &inDecode)
        *fDecode = inDecode;
}

void GSampledFunction::SetOrder(int32_t inOrder)
{
    fOrder = inOrder;
    // Going from order 1 to a cubic order needs four more scratch tables per dimension before the
    // next evaluation.
    UpdateCache();
}

void GSampledFunction::SetSamples(const GTable<double>& inSamples, const GTable<int32_t>& inSize,
                                  const GTable<double>& inSampleRange)
{
    fSamples = inSamples;
    fSize = inSize;
    fSampleRange = inSampleRange;
}

void GSampledFunction::SetNumberOfSamplesPerInputDimension(const GTable<int32_t>& inSize)
{
    fSize = inSize;
}

const GTable<double>& GSampledFunction::GetEncode() const
{
    if (fEncode.IsNull()) {
        GTable<double>* encode = new GTable<double>;
        fEncode.Reset(encode);
        // A dimension of 5 samples gets the pair 0, 4. Dimensions missing from fSize get no pair
        // here, and GetOutputValues then encodes them as position 0.
        for (int32_t i = 0; i < fSize.GetCount(); ++i) {
            encode->Append(0.0);
            encode->Append(fSize[i] - 1.0);
        }
    }
    return *fEncode;
}

const GTable<double>& GSampledFunction::GetDecode() const
{
    if (fDecode.IsNull())
        fDecode.Reset(new GTable<double>(fRange));
    return *fDecode;
}

// The result is at least 1, so the last index, size - 1, is never negative.
int32_t GSampledFunction::GetSize(int32_t inDimension) const
{
    // A size table shorter than the inputs counts one sample for the rest.
    if (inDimension >= fSize.GetCount() || fSize[inDimension] < 1)
        return 1;
    return fSize[inDimension];
}

void GSampledFunction::GetSample(GTable<double>& outValues) const
{
    int64_t offset = 0;
    // Folds the indices from the last dimension to the first. With sizes 4 and 3 and indices 2 and
    // 1, the offset goes 1, then 1 * 4 + 2 = 6; with two outputs the values are read at 12 and 13.
    // The 64-bit offset keeps large grids from overflowing 32 bits. The caller must have sized
    // outValues to fNumOutputs.
    for (int32_t k = fNumInputs - 1; k >= 0; --k)
        offset = offset * GetSize(k) + fCurrentIndex[k];
    for (int32_t j = 0; j < fNumOutputs; ++j) {
        const int64_t index = offset * fNumOutputs + j;
        // Samples missing from a short table read as 0.
        outValues[j] = index >= 0 && index < fSamples.GetCount() ? fSamples[static_cast<int32_t>(index)] : 0.0;
    }
}

void GSampledFunction::GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const
{
    // Sized first, since the interpolation writes only as many outputs as the target holds.
    outOutputs.SetCount(fNumOutputs);
    const GTable<double>& encode = GetEncode();
    for (int32_t i = 0; i < fNumInputs; ++i) {
        const double dMin = fDomain[2 * i];
        const double dMax = fDomain[2 * i + 1];
        double x = i < inInputs.GetCount() ? inInputs[i] : dMin;
        if (!(x >= dMin))  // NaN counts as the minimum
            x = dMin;
        if (x > dMax)
            x = dMax;
        const double eMin = 2 * i + 1 < encode.GetCount() ? encode[2 * i] : 0.0;
        const double eMax = 2 * i + 1 < encode.GetCount() ? encode[2 * i + 1] : 0.0;
        // Maps the domain interval linearly onto the encode interval. For domain 0 to 1 with 5
        // samples and the default encode, 0.3 becomes position 1.2.
        double e = (x - dMin) * (eMax - eMin) / (dMax - dMin) + eMin;
        const double last = GetSize(i) - 1.0;
        if (!(e >= 0.0))  // also an empty domain interval (0 / 0)
            e = 0.0;
        // A set Encode may point past the grid, so the position is held within 0 to size - 1
        // before it is turned into indices.
        if (e > last)
            e = last;
        fEncodedInputs[i] = e;
    }
    if (fNumInputs == 0) {
        GetSample(outOutputs);
    } else {
        GetOutputValuesSelf(fNumInputs - 1, outOutputs);
    }
    Decode(outOutputs);
}

// Maps each value from its sample range to its decode interval, then clamps it to the range. With
// sample range 0 to 255 and decode 0 to 1, 51 becomes 0.2. An output lacking either pair is left
// as it is, without the clamp.
void GSampledFunction::Decode(GTable<double>& ioValues) const
{
    const GTable<double>& decode = GetDecode();
    for (int32_t j = 0; j < fNumOutputs; ++j) {
        if (2 * j + 1 >= decode.GetCount() || 2 * j + 1 >= fSampleRange.GetCount())
            continue;
        const double decMin = decode[2 * j];
        const double decMax = decode[2 * j + 1];
        const double srMin = fSampleRange[2 * j];
        const double srMax = fSampleRange[2 * j + 1];
        // A sample range of no width (all samples equal, as for a constant
        // function) maps onto the decode minimum instead of dividing 0 by 0.
        double y = srMax != srMin ? (decMax - decMin) * (ioValues[j] - srMin) / (srMax - srMin) + decMin : decMin;
        if (y < fRange[2 * j])
            y = fRange[2 * j];
        if (y > fRange[2 * j + 1])
            y = fRange[2 * j + 1];
        ioValues[j] = y;
    }
}

// Fixes the index of this dimension, lets the recursion interpolate all lower dimensions into a
// scratch table, repeats that for each neighbour and blends the results. Lower levels write only
// their own indices and scratch tables, so this level's stay valid. The work grows as 2 to the
// number of inputs for order 1, and 6 to that number otherwise.
void GSampledFunction::GetOutputValuesSelf(int32_t inDimension, GTable<double>& outTarget) const
{
    if (inDimension < 0) {
        GetSample(outTarget);
        return;
    }
    const int32_t k = inDimension;
    const int32_t size = GetSize(k);
    const double e = fEncodedInputs[k];
    const int32_t c = static_cast<int32_t>(std::floor(e));
    int32_t d = c;
    // With 5 samples and e = 4, d becomes 3 and the weight e - d is 1, which selects the last
    // sample. A single sample has no predecessor and pairs with itself.
    if (fOrder == 1 && c + 1 == size && c > 0)
        d = c - 1;  // the last grid position pairs with the one before
    GTable<GTable<double>>& scratch = fScratch[k];

    fCurrentIndex[k] = d;
    GetOutputValuesSelf(k - 1, scratch[0]);
    fCurrentIndex[k] = MirrorIndex(size == 1 ? d : d + 1, size);
    GetOutputValuesSelf(k - 1, scratch[1]);
    if (fOrder != 1) {
        // Each pair is a grid position and its scratch slot. The slots follow the parameter order
        // of InterpolateCubic: S0, S1, Sm1, S2, Sm2, S3.
        const int32_t neighbours[4][2] = {{d + 2, 3}, {d - 1, 2}, {d + 3, 5}, {d - 2, 4}};
        for (const auto& neighbour : neighbours) {
            fCurrentIndex[k] = MirrorIndex(neighbour[0], size);
            GetOutputValuesSelf(k - 1, scratch[neighbour[1]]);
        }
    }
    for (int32_t j = 0; j < outTarget.GetCount() && j < fNumOutputs; ++j) {
        if (fOrder == 1) {
            outTarget[j] = scratch[0][j] + (scratch[1][j] - scratch[0][j]) * (e - d);
        } else {
            // InterpolateCubic overwrites its first argument, so each output starts from a fresh
            // copy of the position.
            double value = e;
            InterpolateCubic(value, scratch[0][j], scratch[1][j], scratch[2][j], scratch[3][j], scratch[4][j],
                             scratch[5][j]);
            outTarget[j] = value;
        }
    }
}

void GSampledFunction::InterpolateCubic(double& ioValue, double inS0, double inS1, double inSm1, double inS2,
                                        double inSm2, double inS3) const
{
    const double f = ioValue - std::floor(ioValue);
    // The parameter at which the grid positions' own Bezier reaches f.
    double roots[3] = {-1.0, -1.0, -1.0};
    // The coefficients follow from the control point formulas below, applied to the positions -2
    // to 3 themselves: p1 = 0.2686 and p2 = 0.7314, hence 3 * p1 = 0.8058, 3 * (p2 - 2 * p1) =
    // 0.5826 and 1 + 3 * p1 - 3 * p2 = -0.3884. Changing the weights there means recomputing
    // these.
    GMathLib::SolveThirdDegreeFunction(-0.3884, 0.5826, 0.8058, -f, roots[0], roots[1], roots[2]);
    // Roots that rounding has pushed just outside 0 to 1 are snapped to the ends, so the interval
    // test below still accepts them.
    for (double& root : roots)
        if (GMathLib::AreEqual(root, 0.0))
            root = 0.0;
    for (double& root : roots)
        if (GMathLib::AreEqual(root, 1.0))
            root = 1.0;
    // The fraction itself is the fallback when no root lies within 0 to 1. The polynomial rises
    // throughout that interval, so at most one distinct root can qualify.
    double t = f;
    for (double root : roots)
        if (root >= 0.0 && root <= 1.0)
            t = root;
    // The inner control points lean on samples from both sides, so the curve can overshoot S0 and
    // S1; the clamp in Decode keeps the final output within the range.
    const double p1 = inS0 + 0.2677 * (inS1 - inSm1) - 0.0667 * (inS2 - inSm2);
    const double p2 = inS1 - 0.2677 * (inS2 - inS0) + 0.0667 * (inS3 - inSm1);
    ioValue = GMathLib::CalcBezValue(t, inS0, p1, p2, inS1);
}

void GSampledFunction::InterpolateLineair(double& ioValue, double inA, double inB, double inC, double inD) const
{
    ioValue = inC + (ioValue - inA) * (inD - inC) / (inB - inA);
}

void GSampledFunction::GetDecodedSample(const GTable<double>& inIndices, GTable<double>& outValues) const
{
    // Overwrites the same current indices that evaluation uses. Missing and NaN indices count as
    // 0, and 2.9 reads index 2. The bounds are tested before the cast because converting an
    // out-of-range double to an integer is undefined.
    for (int32_t i = 0; i < fNumInputs; ++i) {
        const double index = i < inIndices.GetCount() ? inIndices[i] : 0.0;
        // Indices are clamped into the grid so that a wild index cannot read
        // outside the samples.
        int32_t truncated = std::isnan(index) ? 0 : index >= GetSize(i) ? GetSize(i) - 1 : index < 0 ? 0 : static_cast<int32_t>(index);
        fCurrentIndex[i] = truncated;
    }
    outValues.SetCount(fNumOutputs);
    GetSample(outValues);
    Decode(outValues);
}

// ---- GEncoder and GDecoder ---------------------------------------------------------

GEncoder::GEncoder(const GTable<double>& inDomain, uint32_t inBits) : fLargestCode(LargestCode(inBits))
{
    // The bounds come in pairs; a trailing unpaired value is ignored.
    for (int32_t i = 0; i + 1 < inDomain.GetCount(); i += 2) {
        fMinima.Append(inDomain[i]);
        fScales.Append(static_cast<double>(fLargestCode) / (inDomain[i + 1] - inDomain[i]));
    }
}

uint32_t GEncoder::Encode(int32_t inDimension, double inValue) const
{
    const double code = (inValue - fMinima[inDimension]) * fScales[inDimension];
    // Written so that NaN also gives 0, as happens when the minimum of a zero-width domain is
    // encoded. Both limits are tested before the cast, which is undefined for values that do not
    // fit. With 8 bits over 0 to 1, 0.5 gives 127.5 and so code 127.
    if (!(code > 0.0))
        return 0;
    if (code >= static_cast<double>(fLargestCode))
        return fLargestCode;
    return static_cast<uint32_t>(code);
}

GTable<uint32_t>& GEncoder::operator()(const GTable<double>& inValues, GTable<uint32_t>& outCodes) const
{
    outCodes.RemoveAll();
    // Surplus values are ignored, and a missing one is replaced by the minimum, which encodes as
    // 0.
    for (int32_t i = 0; i < fMinima.GetCount(); ++i)
        outCodes.Append(Encode(i, i < inValues.GetCount() ? inValues[i] : fMinima[i]));
    return outCodes;
}

uint32_t GEncoder::operator()(double inValue) const
{
    return fMinima.IsEmpty() ? 0 : Encode(0, inValue);
}

GDecoder::GDecoder(const GTable<double>& inDecode, int32_t inBits) : fLargestCode(LargestCode(inBits))
{
    for (int32_t i = 0; i + 1 < inDecode.GetCount(); i += 2) {
        fMinima.Append(inDecode[i]);
        // For 8 bits and the interval -1 to 1 the factor is 2 / 255, so code 0 gives -1 and code
        // 255 gives 1.
        fFactors.Append((inDecode[i + 1] - inDecode[i]) / static_cast<double>(fLargestCode));
    }
}

GTable<double>& GDecoder::operator()(GTable<double>& ioValues) const
{
    for (int32_t i = 0; i < ioValues.GetCount() && i < fMinima.GetCount(); ++i)
        ioValues[i] = fFactors[i] * ioValues[i] + fMinima[i];
    return ioValues;
}

double GDecoder::operator()(double inCode) const
{
    // Uses the first dimension only, and gives 0 when there is none. The code is not clamped, so
    // one above the largest code lands beyond the interval.
    return fMinima.IsEmpty() ? 0.0 : fFactors[0] * inCode + fMinima[0];
}
