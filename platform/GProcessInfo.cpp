#include "platform/GProcessInfo.h"

GProcessInfo* GProcessInfo::sProcessInfo = nullptr;

GProcessInfo::~GProcessInfo() {}

void GProcessInfo::SetInstance(GProcessInfo* inProcessInfo)
{
    if (inProcessInfo == sProcessInfo)
        return;
    GProcessInfo* previous = sProcessInfo;
    sProcessInfo = inProcessInfo;
    delete previous;
}
