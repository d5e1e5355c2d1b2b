/*
 * Turns an offset, or an extent read through a pointer, into a position along one axis, added to
 * the position of a reference anchor. compute reads that reference as it stands, so an anchor must
 * be computed after the one it refers to.
 */
#include "widgets/cardview/LayoutAnchor.h"

#include <cmath>

bool LayoutAnchor::IsAbsolute(float inValue)
{
    return std::fabs(inValue) > 1;
}

void LayoutAnchor::setOffset(float inOffset)
{
    fSource = nullptr;
    fAbsolute = IsAbsolute(inOffset);
    fOffset = inOffset;
    fOwnPosition = fAbsolute ? inOffset : fScale * inOffset;
}

void LayoutAnchor::setExtentSource(float* inSource)
{
    if (inSource == nullptr)
        return;
    fAbsolute = IsAbsolute(*inSource);
    fSource = inSource;
    fOffset = *inSource;
    fOwnPosition = fAbsolute ? *inSource : fScale * *inSource;
}

void LayoutAnchor::bindTarget(float* inTarget)
{
    if (inTarget == nullptr)
        return;
    fTarget = inTarget;
    fOffset = *inTarget;
}

void LayoutAnchor::compute(float inExtent, float inSign)
{
    if (inExtent != 0)
        fScale = inExtent;
    // With extent 200, offset 0.5 and a reference at 10 the position is 110.
    const float base = fReference != nullptr ? fReference->position() : 0;
    const float distance = fSource != nullptr ? inSign * *fSource : fOffset;
    *fTarget = fAbsolute ? distance + base : fScale * distance + base;
}
