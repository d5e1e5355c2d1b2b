// GSampledFunction: a GFunction given by samples on an evenly spaced grid
// over its domain, with linear (order 1) or cubic (order 3) interpolation,
// after the sampled functions of PDF (Domain, Range, Encode, Decode, Order,
// Size; samples in grid order, the first input varying fastest). Samples are
// doubles; the sample range of each output (the interval its stored samples
// lie in) is what Decode maps from.
//
// Encode and Decode are made on first use when not set (Encode (0, Size-1)
// per input from the sizes at that moment, Decode a copy of the range) and
// then kept: a later change of sizes or range does not rebuild them.
//
// Not thread-safe: evaluation is const but writes the function's scratch
// tables, and the const getters may create the default Encode and Decode. A
// sampled function must not be evaluated from two threads at once.
//
// GEncoder and GDecoder convert between values and integer codes of a bit
// width; the sampled function does not use them.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GTable.h"
#include "geometry/GFunction.h"

class GSampledFunction : public GFunction {
public:
    // Order 1, every table empty.
    GSampledFunction();
    // The source sampled with inCount points per input over its domain; the
    // domain, range and sample range are the source's (the source must have
    // a range).
    GSampledFunction(const GFunction& inSource, int32_t inCount);
    GSampledFunction(const GFunction& inSource, const GTable<int32_t>& inCounts);
    // A chain applied in table order at every grid point: the domain of the
    // first, the range of the last.
    GSampledFunction(GTable<const GFunction*>& inChain, const GTable<int32_t>& inCounts);
    // Copies own their Encode and Decode.
    GSampledFunction(const GSampledFunction& inOther);
    GSampledFunction& operator=(const GSampledFunction& inOther);
    ~GSampledFunction() override;

    void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const override;
    int32_t GetNumberOfInputValues() const override { return fNumInputs; }
    int32_t GetNumberOfOutputValues() const override { return fNumOutputs; }
    int32_t GetNrDomainElements() const override { return fDomain.GetCount(); }
    int32_t GetNrRangeElements() const override { return fRange.GetCount(); }
    const GTable<double>& GetDomain() const override { return fDomain; }
    const GTable<double>* GetRange() const override { return &fRange; }

    virtual const GTable<int32_t>& GetNumberOfSamplesPerInputDimension() const { return fSize; }
    // The setters of domain, range and order update the cache (scratch sizes
    // and the input and output counts); the others do not.
    virtual void SetRange(const GTable<double>& inRange);
    virtual void SetDomain(const GTable<double>& inDomain);
    virtual void SetEncode(const GTable<double>& inEncode);
    virtual void SetDecode(const GTable<double>& inDecode);
    virtual void SetOrder(int32_t inOrder);
    virtual int32_t GetOrder() const { return fOrder; }
    virtual void SetSamples(const GTable<double>& inSamples, const GTable<int32_t>& inSize,
                            const GTable<double>& inSampleRange);
    virtual void SetNumberOfSamplesPerInputDimension(const GTable<int32_t>& inSize);

    const GTable<double>& GetEncode() const;
    const GTable<double>& GetDecode() const;
    const GTable<double>& GetSamples() const { return fSamples; }
    const GTable<double>& GetSampleRange() const { return fSampleRange; }

    // The decoded samples of the grid point whose indices are the truncated
    // values of inIndices (no interpolation).
    void GetDecodedSample(const GTable<double>& inIndices, GTable<double>& outValues) const;

private:
    void Sample(GTable<const GFunction*>& inChain, const GTable<int32_t>& inCounts);
    // Reads the samples of the grid point of the current indices.
    void GetSample(GTable<double>& outValues) const;
    // Interpolates dimension inDimension into outTarget (below dimension 0:
    // the samples of the current indices).
    void GetOutputValuesSelf(int32_t inDimension, GTable<double>& outTarget) const;
    // The cubic through the neighbours at the encoded position (replaced by
    // the result).
    void InterpolateCubic(double& ioValue, double inS0, double inS1, double inSm1, double inS2, double inSm2,
                          double inS3) const;
    // v becomes c + (v - a) * (d - c) / (b - a).
    void InterpolateLineair(double& ioValue, double inA, double inB, double inC, double inD) const;
    void Decode(GTable<double>& ioValues) const;
    void UpdateCache();
    int32_t GetSize(int32_t inDimension) const;

    int32_t fOrder;
    GTable<double> fDomain;
    mutable GAutoPtr<GTable<double>> fEncode;
    GTable<double> fRange;
    mutable GAutoPtr<GTable<double>> fDecode;
    GTable<double> fSamples;
    GTable<int32_t> fSize;
    GTable<double> fSampleRange;
    mutable GTable<double> fEncodedInputs;
    mutable GTable<int32_t> fCurrentIndex;
    mutable GTable<GTable<GTable<double>>> fScratch;
    int32_t fNumInputs;
    int32_t fNumOutputs;
};

// Values to integer codes of a bit width (1 to 32): per dimension
// (value - minimum) * (2^bits - 1) / (maximum - minimum), truncated.
class GEncoder {
public:
    GEncoder(const GTable<double>& inDomain, uint32_t inBits);

    // One code per dimension (values outside the domain give the nearest
    // code).
    GTable<uint32_t>& operator()(const GTable<double>& inValues, GTable<uint32_t>& outCodes) const;
    uint32_t operator()(double inValue) const;

private:
    uint32_t Encode(int32_t inDimension, double inValue) const;

    GTable<double> fScales;
    GTable<double> fMinima;
    uint32_t fLargestCode;
};

// Integer codes of a bit width back to values: per dimension
// factor * code + minimum with factor (maximum - minimum) / (2^bits - 1).
class GDecoder {
public:
    GDecoder(const GTable<double>& inDecode, int32_t inBits);

    // Every value of the table decoded in place (values beyond the
    // dimensions are left alone).
    GTable<double>& operator()(GTable<double>& ioValues) const;
    double operator()(double inCode) const;

private:
    GTable<double> fMinima;
    GTable<double> fFactors;
    uint32_t fLargestCode;
};
