// GLocalPrecisionSetter: the process-wide precision of tolerant comparisons of
// real numbers, and a scope object that overrides it for its lifetime.
//
// The pair (sReal_Epsilon, sPrecisionType) starts at (1.6e-05, absolute).
// A setter saves the pair it finds, sets its own, and writes the saved pair
// back when it ends, so setters nest like a stack; one that ends out of order
// restores a stale pair.
//
// The statics are plain variables read without a lock by every tolerant
// comparison; an override is visible to all threads while it lives, so
// setters are meant to be used on one thread at a time.
//
// Copies (construction and assignment) copy the saved pair only and leave
// the statics alone.
#pragma once

#include <cstdint>

class GLocalPrecisionSetter {
public:
    // How the epsilon is applied (a 32-bit enumeration). Absolute: only the
    // absolute difference counts. Any non-zero value is relative: a pair that
    // fails the absolute test may still pass a test relative to the larger
    // magnitude.
    enum PrecisionType : int32_t {
        cAbsolute = 0,
        cRelative = 1
    };

    // Saves the current pair, then sets the epsilon with the absolute type,
    // whatever the type was before.
    explicit GLocalPrecisionSetter(double inEpsilon);
    // Saves the current pair, then sets both.
    GLocalPrecisionSetter(double inEpsilon, PrecisionType inType);
    GLocalPrecisionSetter(const GLocalPrecisionSetter& inOther) = default;
    GLocalPrecisionSetter& operator=(const GLocalPrecisionSetter& inOther) = default;
    // Writes the saved pair back.
    ~GLocalPrecisionSetter();

    // The current pair, read at the moment of the call.
    static double GetPrecision() { return sReal_Epsilon; }
    static PrecisionType GetPrecisionType() { return sPrecisionType; }

    // The current precision, shared by the whole process.
    static double sReal_Epsilon;
    static PrecisionType sPrecisionType;

private:
    double fSavedEpsilon;
    PrecisionType fSavedPrecisionType;
};
