// GQuadPointBase<T>: four corner points and a flag saying whether they were
// filled (GOutline::IsSingleRect fills them).
#pragma once

#include "geometry/GPointBase.h"

template <class T>
class GQuadPointBase {
public:
    GQuadPointBase() : fFilled(false) {}

    bool IsFilled() const { return fFilled; }
    const GPointBase<T>& GetPoint(int inIndex) const { return fPoints[inIndex]; }
    const GPointBase<T>& operator[](int inIndex) const { return fPoints[inIndex]; }
    void Set(const GPointBase<T>& inP0, const GPointBase<T>& inP1, const GPointBase<T>& inP2, const GPointBase<T>& inP3)
    {
        fFilled = true;
        fPoints[0] = inP0;
        fPoints[1] = inP1;
        fPoints[2] = inP2;
        fPoints[3] = inP3;
    }

private:
    bool fFilled;
    GPointBase<T> fPoints[4];
};
