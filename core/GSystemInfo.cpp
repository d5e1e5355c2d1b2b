#include "core/GSystemInfo.h"

GSystemInfo* GSystemInfo::sInstance = nullptr;

void GSystemInfo::SetInstance(GSystemInfo* inInstance)
{
    if (inInstance == sInstance)
        return;
    GSystemInfo* old = sInstance;
    sInstance = inInstance;
    delete old;
}
