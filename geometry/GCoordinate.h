// GCoordinate<T>: what the geometry templates need to know about their
// coordinate type (short and long as int16_t and int32_t, and double): the
// infinite values that stand for unbounded sides, and arithmetic in the
// instance's width. Integer arithmetic is formed in 32 bits and wraps (the
// short instance keeps the low 16 bits): the integer geometry does no
// overflow checks, and callers keep coordinates in range.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "geometry/GMathLib.h"

template <class T>
struct GCoordinate {
    static_assert(std::is_same<T, int16_t>::value || std::is_same<T, int32_t>::value || std::is_same<T, double>::value,
                  "geometry coordinates are int16_t, int32_t or double");

    static constexpr bool cIsReal = std::is_floating_point<T>::value;

    // The values of unbounded minimum and maximum sides.
    static T NegativeInfinite()
    {
        if constexpr (cIsReal)
            return -std::numeric_limits<double>::infinity();
        else
            return std::numeric_limits<T>::min();
    }
    static T PositiveInfinite()
    {
        if constexpr (cIsReal)
            return std::numeric_limits<double>::infinity();
        else
            return std::numeric_limits<T>::max();
    }
    static bool IsInfinite(T inValue) { return inValue == NegativeInfinite() || inValue == PositiveInfinite(); }

    static T Add(T inA, T inB)
    {
        if constexpr (cIsReal)
            return inA + inB;
        else
            return Wrap(static_cast<uint32_t>(static_cast<int32_t>(inA)) + static_cast<uint32_t>(static_cast<int32_t>(inB)));
    }
    static T Subtract(T inA, T inB)
    {
        if constexpr (cIsReal)
            return inA - inB;
        else
            return Wrap(static_cast<uint32_t>(static_cast<int32_t>(inA)) - static_cast<uint32_t>(static_cast<int32_t>(inB)));
    }
    static T Multiply(T inA, T inB)
    {
        if constexpr (cIsReal)
            return inA * inB;
        else
            return Wrap(static_cast<uint32_t>(static_cast<int32_t>(inA)) * static_cast<uint32_t>(static_cast<int32_t>(inB)));
    }
    // Division truncating toward zero; the divisor must not be zero.
    static T Divide(T inA, T inB)
    {
        if constexpr (cIsReal)
            return inA / inB;
        else if (inB == -1)
            return Subtract(0, inA);  // the one quotient that overflows wraps too
        else
            return static_cast<T>(static_cast<int32_t>(inA) / static_cast<int32_t>(inB));
    }
    // The middle of two coordinates: (a + b) * 0.5, or the 32-bit sum halved
    // with truncation toward zero.
    static T Middle(T inA, T inB)
    {
        if constexpr (cIsReal)
            return (inA + inB) * 0.5;
        else
            return static_cast<T>(WrapTo32(static_cast<uint32_t>(static_cast<int32_t>(inA))
                                           + static_cast<uint32_t>(static_cast<int32_t>(inB)))
                                  / 2);
    }
    // The sum of squares as a double: for the integer instances formed in 32
    // bits first, so only exact while it fits.
    static double SumOfSquares(T inA, T inB)
    {
        if constexpr (cIsReal)
            return inA * inA + inB * inB;
        else
            return static_cast<double>(WrapTo32(static_cast<uint32_t>(static_cast<int32_t>(inA)) * static_cast<uint32_t>(static_cast<int32_t>(inA))
                                                + static_cast<uint32_t>(static_cast<int32_t>(inB)) * static_cast<uint32_t>(static_cast<int32_t>(inB))));
    }
    // A number read from text or computed in doubles: the integer instances
    // truncate toward zero to 32 bits (the short instance keeps the low 16
    // bits). Values beyond the 32-bit range are clamped to it and NaN gives
    // 0, so a wild number cannot make the conversion undefined.
    static T FromReal(double inValue)
    {
        if constexpr (cIsReal) {
            return inValue;
        } else {
            int32_t value;
            if (std::isnan(inValue))
                value = 0;
            else if (inValue >= 2147483647.0)
                value = std::numeric_limits<int32_t>::max();
            else if (inValue <= -2147483648.0)
                value = std::numeric_limits<int32_t>::min();
            else
                value = static_cast<int32_t>(inValue);
            return Wrap(static_cast<uint32_t>(value));
        }
    }
    // Equality of two coordinates: tolerant (single pair, current precision)
    // for double, exact for the integers.
    static bool AreEqual(T inA, T inB)
    {
        if constexpr (cIsReal)
            return GMathLib::AreEqual(inA, inB);
        else
            return inA == inB;
    }

private:
    static int32_t WrapTo32(uint32_t inBits) { return static_cast<int32_t>(inBits); }
    static T Wrap(uint32_t inBits) { return static_cast<T>(static_cast<int32_t>(inBits)); }
};
