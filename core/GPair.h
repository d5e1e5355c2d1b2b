// GPair: a plain pair of two values, first and second (table elements such as
// search-and-replace pairs and range bounds).
#pragma once

#include "core/GTable.h"

template <class First, class Second>
struct GPair {
    GPair() : fFirst(), fSecond() {}
    GPair(const First& inFirst, const Second& inSecond) : fFirst(inFirst), fSecond(inSecond) {}

    // Both parts equal.
    bool operator==(const GPair& inOther) const { return fFirst == inOther.fFirst && fSecond == inOther.fSecond; }
    bool operator!=(const GPair& inOther) const { return !(*this == inOther); }

    // A pair of relocatable parts holds no pointer into itself.
    static constexpr bool cBitwiseRelocatable =
        GIsBitwiseRelocatable<First>::value && GIsBitwiseRelocatable<Second>::value;

    First fFirst;
    Second fSecond;
};

template <class First, class Second>
GPair<First, Second> GMakePair(const First& inFirst, const Second& inSecond)
{
    return GPair<First, Second>(inFirst, inSecond);
}
