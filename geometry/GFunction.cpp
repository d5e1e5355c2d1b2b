/*
 * Chains two functions and walks an even grid over a domain of one or more dimensions. The
 * composer joins both: it steps through the first function's domain, feeds each grid point through
 * the first and then the second function, and stores one result per point in the stepper's order.
 */
#include "geometry/GFunction.h"

bool GFunction::CanSetNumberOfOutputValues(int32_t)
{
    return false;
}

bool GFunction::SetNumberOfOutputValues(int32_t)
{
    return false;
}

void GFunctionPair::GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const
{
    GTable<double> intermediate;
    fFirst->GetOutputValues(inInputs, intermediate);
    fSecond->GetOutputValues(intermediate, outOutputs);
}

GDomainStepper::GDomainStepper(const GTable<double>& inDomain, uint32_t inCount)
{
    GTable<uint32_t> counts;
    for (int32_t i = 0; i < inDomain.GetCount() / 2; ++i)
        counts.Append(inCount);
    CommonConstructor(inDomain, counts);
}

GDomainStepper::GDomainStepper(const GTable<double>& inDomain, const GTable<uint32_t>& inCounts)
{
    CommonConstructor(inDomain, inCounts);
}

void GDomainStepper::CommonConstructor(const GTable<double>& inDomain, const GTable<uint32_t>& inCounts)
{
    // The domain holds a minimum and a maximum per dimension; a leftover odd value is ignored.
    fDimensions = inDomain.GetCount() / 2;
    for (int32_t i = 0; i < fDimensions; ++i) {
        // A count table shorter than the domain counts one point for the
        // missing dimensions.
        const uint32_t count = i < inCounts.GetCount() ? inCounts[i] : 1u;
        fCounts.Append(count);
        fMinima.Append(inDomain[2 * i]);
        fMaxima.Append(inDomain[2 * i + 1]);
        // The divisor in unsigned 32-bit arithmetic: 0 points divide by
        // 4294967295, 1 point by 0 (that step is never used).
        fSteps.Append((inDomain[2 * i + 1] - inDomain[2 * i]) / static_cast<double>(count - 1u));
    }
}

bool GDomainStepper::GetNextValue(GTable<double>& outPoint)
{
    // The first call hands out the starting point without advancing, so an empty domain yields one
    // empty point before the walk ends.
    if (!fStarted) {
        fStarted = true;
        fCounters.SetCount(fDimensions);
    } else {
        // Advance like an odometer, the first dimension fastest.
        int32_t dimension = 0;
        for (;;) {
            if (dimension >= fDimensions)
                return false;  // no dimension to advance (an empty domain)
            // With counts 2 and 3 the counters run (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); the
            // next call returns false.
            ++fCounters[dimension];
            if (static_cast<uint32_t>(fCounters[dimension]) < fCounts[dimension])
                break;
            if (dimension == fDimensions - 1)
                return false;
            fCounters[dimension] = 0;
            ++dimension;
        }
    }
    outPoint.SetCount(fDimensions);
    for (int32_t i = 0; i < fDimensions; ++i) {
        // The last point takes the maximum itself, so rounding in the step cannot miss it. A count
        // of 1 also lands here, as 0 >= 0 holds, and gives the maximum, not the minimum.
        if (static_cast<uint32_t>(fCounters[i]) >= fCounts[i] - 1u)
            outPoint[i] = fMaxima[i];
        else
            outPoint[i] = fMinima[i] + fCounters[i] * fSteps[i];
    }
    return true;
}

void GFunctionComposer::GetInterpollatedValues(GTable<GTable<double>>& outValues) const
{
    outValues.RemoveAll();
    GDomainStepper stepper(fFirst->GetDomain(), fCount);
    GTable<double> point;
    GTable<double> intermediate;
    GTable<double> result;
    while (stepper.GetNextValue(point)) {
        fFirst->GetOutputValues(point, intermediate);
        fSecond->GetOutputValues(intermediate, result);
        outValues.Append(result);
    }
}
