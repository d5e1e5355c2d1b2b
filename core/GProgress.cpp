#include "core/GProgress.h"

#include "core/GProgressCenter.h"

GProgress::GProgress(double inWeight)
{
    if (GProgressCenter* center = GProgressCenter::GetInstance())
        center->Start(inWeight);
}

GProgress::~GProgress()
{
    // A progressor's display hook may fail; the scope's end must not.
    try {
        if (GProgressCenter* center = GProgressCenter::GetInstance())
            center->Stop();
    } catch (...) {
    }
}
