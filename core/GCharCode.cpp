#include "core/GCharCode.h"

#include <cstring>

#include "core/GAllocator.h"
#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GCharCodeBytes.h"

namespace GCharCodeLocal {

// The length field is one byte wide.
constexpr int32_t cMaxLength = 255;

}  // namespace GCharCodeLocal

GCharCode::GCharCode() : fLength(0), fStorage{} {}

GCharCode::GCharCode(const GCharCode& inOther) : GCharCode()
{
    Set(inOther.Get(), inOther.GetLength());
}

GCharCode::GCharCode(unsigned char inByte) : GCharCode()
{
    Set(inByte);
}

GCharCode::GCharCode(uint16_t inValue) : GCharCode()
{
    Set(inValue);
}

GCharCode::GCharCode(uint32_t inValue, int32_t inLength) : GCharCode()
{
    Set(inValue, inLength);
}

GCharCode::GCharCode(const unsigned char* inBytes, int32_t inLength) : GCharCode()
{
    Set(inBytes, inLength);
}

GCharCode::GCharCode(const GBuffer& inBytes) : GCharCode()
{
    Set(inBytes);
}

GCharCode::~GCharCode()
{
    ReleaseStorage();
}

GCharCode& GCharCode::operator=(const GCharCode& inOther)
{
    if (this != &inOther)
        Set(inOther.Get(), inOther.GetLength());
    return *this;
}

void GCharCode::Set(unsigned char inByte)
{
    Set(static_cast<uint32_t>(inByte), 1);
}

void GCharCode::Set(uint16_t inValue)
{
    Set(static_cast<uint32_t>(inValue), 2);
}

void GCharCode::Set(uint32_t inValue, int32_t inLength)
{
    if (inLength == 0) {
        Clear();
        return;
    }
    if (inLength < 0 || inLength > 4)
        return;
    unsigned char bytes[4];
    GCharCodeBytes::PutBigEndian(inValue, inLength, bytes);
    Set(bytes, inLength);
}

void GCharCode::SetWithMinLength(uint32_t inValue)
{
    int32_t length = 1;
    if (inValue > 0xFFFFFF)
        length = 4;
    else if (inValue & 0xFF0000)
        length = 3;
    else if (inValue & 0xFF00)
        length = 2;
    Set(inValue, length);
}

void GCharCode::Set(const unsigned char* inBytes, int32_t inLength)
{
    if (inLength <= 0 || inLength > GCharCodeLocal::cMaxLength || inBytes == nullptr) {
        Clear();
        return;
    }
    // The source may be this code's own bytes: the new bytes are complete
    // before the old storage goes, and an allocation failure leaves the code
    // as it was.
    if (inLength > cMaxInternalCharCodeLength) {
        if (inLength == fLength) {
            std::memmove(fStorage.fAllocated, inBytes, static_cast<size_t>(inLength));
            return;
        }
        auto* bytes = static_cast<unsigned char*>(
            GAllocator::GetInstance().Alloc(static_cast<uint32_t>(inLength)));
        std::memcpy(bytes, inBytes, static_cast<size_t>(inLength));
        ReleaseStorage();
        fStorage.fAllocated = bytes;
    } else {
        unsigned char bytes[cMaxInternalCharCodeLength] = {};
        std::memcpy(bytes, inBytes, static_cast<size_t>(inLength));
        ReleaseStorage();
        std::memcpy(fStorage.fInline, bytes, sizeof bytes);
    }
    fLength = static_cast<uint8_t>(inLength);
}

void GCharCode::Set(const GBuffer& inBytes)
{
    Set(inBytes.GetRawData(), inBytes.GetLength());
}

void GCharCode::SetUnicode(const GBuffer& inText)
{
    GBuffer bigEndian(inText);
    GBufferSupport::SwapBigEndian(bigEndian);
    Set(bigEndian);
}

void GCharCode::Clear()
{
    ReleaseStorage();
    fLength = 0;
    std::memset(&fStorage, 0, sizeof fStorage);
}

const unsigned char* GCharCode::Get() const
{
    return IsAllocated() ? fStorage.fAllocated : fStorage.fInline;
}

unsigned char* GCharCode::GetStorage()
{
    return IsAllocated() ? fStorage.fAllocated : fStorage.fInline;
}

void GCharCode::Get(GBuffer& outBytes) const
{
    outBytes.Set(Get(), GetLength());
}

void GCharCode::GetUnicode(GBuffer& outText) const
{
    outText.Set(Get(), GetLength());
    // The code's units are big-endian and the machine is little-endian.
    GBufferSupport::SwapUnicodeBytes(outText);
}

GCharCode::operator uint32_t() const
{
    return GCharCodeBytes::BigEndianValue(Get(), GetLength());
}

int32_t GCharCode::operator-(const GCharCode& inOther) const
{
    return static_cast<int32_t>(static_cast<uint32_t>(*this) - static_cast<uint32_t>(inOther));
}

GCharCode& GCharCode::operator+=(uint32_t inAddend)
{
    if (fLength >= 1 && fLength <= 4 && inAddend != 0)
        GCharCodeBytes::PutBigEndian(static_cast<uint32_t>(*this) + inAddend, fLength, GetStorage());
    return *this;
}

void GCharCode::ReleaseStorage()
{
    if (IsAllocated()) {
        GAllocator::GetInstance().Free(fStorage.fAllocated, fLength);
        fStorage.fAllocated = nullptr;
        fLength = 0;
    }
}

bool operator==(const GCharCode& inLeft, const GCharCode& inRight)
{
    return inLeft.GetLength() == inRight.GetLength()
        && std::memcmp(inLeft.Get(), inRight.Get(), static_cast<size_t>(inLeft.GetLength())) == 0;
}

bool operator!=(const GCharCode& inLeft, const GCharCode& inRight)
{
    return !(inLeft == inRight);
}

bool operator<(const GCharCode& inLeft, const GCharCode& inRight)
{
    if (inRight.GetLength() == 0)
        return false;
    if (inLeft.GetLength() != inRight.GetLength())
        return inLeft.GetLength() < inRight.GetLength();
    return std::memcmp(inLeft.Get(), inRight.Get(), static_cast<size_t>(inLeft.GetLength())) < 0;
}

bool operator<=(const GCharCode& inLeft, const GCharCode& inRight)
{
    if (inLeft.GetLength() == 0)
        return true;
    if (inLeft.GetLength() != inRight.GetLength())
        return inLeft.GetLength() < inRight.GetLength();
    return std::memcmp(inLeft.Get(), inRight.Get(), static_cast<size_t>(inLeft.GetLength())) <= 0;
}

bool operator>(const GCharCode& inLeft, const GCharCode& inRight)
{
    return !(inLeft <= inRight);
}

bool operator>=(const GCharCode& inLeft, const GCharCode& inRight)
{
    return !(inLeft < inRight);
}

GBuffer& GBuffer::operator+=(const GCharCode& inCode)
{
    AppendByteArray(inCode.Get(), inCode.GetLength());
    return *this;
}
