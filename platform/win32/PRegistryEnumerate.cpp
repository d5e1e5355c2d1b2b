#include "platform/win32/PRegistryEnumerate.h"

PEnumerate::PEnumerate() : fIndex(0), fError(0) {}

PEnumerate::~PEnumerate() = default;

int32_t PEnumerate::GetIndex() const
{
    return fIndex;
}

void PEnumerate::IncrementIndex()
{
    ++fIndex;
}

int32_t PEnumerate::GetError() const
{
    return fError;
}

void PEnumerate::SetError(int32_t inError)
{
    fError = inError == ERROR_MORE_DATA ? 0 : inError;
}

GBuffer& PEnumerate::GetNameBuffer()
{
    return fNameBuffer;
}

unsigned char* PEnumerate::GetNameWritePtr()
{
    return fNameBuffer.GetWritePtr();
}

void PEnumerate::SetNameLength(int32_t inLength)
{
    fNameBuffer.SetLength(inLength < 0 ? 0 : inLength);
}

GBuffer& PEnumerate::GetDataBuffer()
{
    return fDataBuffer;
}

unsigned char* PEnumerate::GetDataPtr()
{
    return fDataBuffer.GetWritePtr();
}

unsigned char* PEnumerate::GetDataWritePtr()
{
    return fDataBuffer.GetWritePtr();
}

void PEnumerate::SetDataLength(int32_t inLength)
{
    fDataBuffer.SetLength(inLength < 0 ? 0 : inLength);
}

PEnumerateRegistryKey::PEnumerateRegistryKey(uint32_t inChildAccess) : fChildAccess(inChildAccess), fLastWriteTime()
{
}

PEnumerateRegistryKey::~PEnumerateRegistryKey() = default;

PEnumerateValue::PEnumerateValue() : fType(REG_NONE) {}

PEnumerateValue::~PEnumerateValue() = default;
