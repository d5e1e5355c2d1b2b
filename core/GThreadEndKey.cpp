#include "core/GThreadEndKey.h"

#include <windows.h>

GThreadEndKey::GThreadEndKey(AtThreadEnd inAtEnd) noexcept : fIndex(FlsAlloc(inAtEnd)) {}

GThreadEndKey::~GThreadEndKey()
{
    if (fIndex != FLS_OUT_OF_INDEXES)
        FlsFree(fIndex);
    fIndex = FLS_OUT_OF_INDEXES;  // a late call on this thread finds no key
}

void* GThreadEndKey::Get() const noexcept
{
    return fIndex == FLS_OUT_OF_INDEXES ? nullptr : FlsGetValue(fIndex);
}

bool GThreadEndKey::Set(void* inValue) noexcept
{
    return fIndex != FLS_OUT_OF_INDEXES && FlsSetValue(fIndex, inValue);
}
