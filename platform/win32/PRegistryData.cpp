#include "platform/win32/PRegistryData.h"

#include <windows.h>

PRegistryData::~PRegistryData() = default;

uint32_t PRegistryDataNone::GetType() const
{
    return REG_NONE;
}

uint32_t PRegistryDataString::GetType() const
{
    return REG_SZ;
}

uint32_t PRegistryDataBinary::GetType() const
{
    return REG_BINARY;
}

uint32_t PRegistryDataInt32::GetType() const
{
    return REG_DWORD;
}

uint32_t PRegistryDataStringTable::GetType() const
{
    return REG_MULTI_SZ;
}
