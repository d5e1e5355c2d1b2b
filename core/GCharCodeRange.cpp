#include "core/GCharCodeRange.h"

#include <cstring>

#include "core/GAllocator.h"
#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GCharCodeBytes.h"

namespace GCharCodeRangeLocal {

// The length field is one byte wide.
constexpr int32_t cMaxLength = 255;

bool IsValidLength(int32_t inLength)
{
    return inLength > 0 && inLength <= cMaxLength;
}

}  // namespace GCharCodeRangeLocal

GCharCodeRange::GCharCodeRange() : fLength(0), fStorage{} {}

GCharCodeRange::GCharCodeRange(const GCharCodeRange& inOther) : GCharCodeRange()
{
    Assign(inOther.GetLow(), inOther.GetHigh(), inOther.GetLength());
}

GCharCodeRange::GCharCodeRange(const GCharCode& inLow, const GCharCode& inHigh) : GCharCodeRange()
{
    Set(inLow, inHigh);
}

GCharCodeRange::GCharCodeRange(const GBuffer& inLow, const GBuffer& inHigh) : GCharCodeRange()
{
    Set(inLow, inHigh);
}

GCharCodeRange::GCharCodeRange(uint32_t inLow, uint32_t inHigh, int32_t inLength) : GCharCodeRange()
{
    Set(inLow, inHigh, inLength);
}

GCharCodeRange::GCharCodeRange(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength)
    : GCharCodeRange()
{
    Set(inLow, inHigh, inLength);
}

GCharCodeRange::~GCharCodeRange()
{
    ReleaseStorage();
}

GCharCodeRange& GCharCodeRange::operator=(const GCharCodeRange& inOther)
{
    if (this != &inOther)
        Assign(inOther.GetLow(), inOther.GetHigh(), inOther.GetLength());
    return *this;
}

void GCharCodeRange::Set(const GCharCode& inLow, const GCharCode& inHigh)
{
    if (inLow.GetLength() != inHigh.GetLength()) {
        MakeEmpty();
        return;
    }
    Set(inLow.Get(), inHigh.Get(), inLow.GetLength());
}

void GCharCodeRange::Set(const GBuffer& inLow, const GBuffer& inHigh)
{
    if (inLow.GetLength() != inHigh.GetLength()) {
        MakeEmpty();
        return;
    }
    Set(inLow.GetRawData(), inHigh.GetRawData(), inLow.GetLength());
}

void GCharCodeRange::Set(uint32_t inLow, uint32_t inHigh, int32_t inLength)
{
    if (inLength == 0) {
        MakeEmpty();
        return;
    }
    if (inLength < 0 || inLength > 4)
        return;
    unsigned char low[4];
    unsigned char high[4];
    GCharCodeBytes::PutBigEndian(inLow, inLength, low);
    GCharCodeBytes::PutBigEndian(inHigh, inLength, high);
    Assign(low, high, inLength);
}

void GCharCodeRange::Set(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength)
{
    if (!GCharCodeRangeLocal::IsValidLength(inLength) || inLow == nullptr || inHigh == nullptr) {
        MakeEmpty();
        return;
    }
    Assign(inLow, inHigh, inLength);
}

void GCharCodeRange::SetLow(const GCharCode& inLow)
{
    SetOne(inLow.Get(), inLow.GetLength(), 0);
}

void GCharCodeRange::SetLow(const GBuffer& inLow)
{
    SetOne(inLow.GetRawData(), inLow.GetLength(), 0);
}

void GCharCodeRange::SetLow(const unsigned char* inLow, int32_t inLength)
{
    SetOne(inLow, inLength, 0);
}

void GCharCodeRange::SetHigh(const GCharCode& inHigh)
{
    SetOne(inHigh.Get(), inHigh.GetLength(), 1);
}

void GCharCodeRange::SetHigh(const GBuffer& inHigh)
{
    SetOne(inHigh.GetRawData(), inHigh.GetLength(), 1);
}

void GCharCodeRange::SetHigh(const unsigned char* inHigh, int32_t inLength)
{
    SetOne(inHigh, inLength, 1);
}

void GCharCodeRange::GetLow(GCharCode& outLow) const
{
    outLow.Set(GetLow(), GetLength());
}

void GCharCodeRange::GetHigh(GCharCode& outHigh) const
{
    outHigh.Set(GetHigh(), GetLength());
}

const unsigned char* GCharCodeRange::GetLow() const
{
    return GetStorage();
}

const unsigned char* GCharCodeRange::GetHigh() const
{
    return GetStorage() + fLength;
}

int32_t GCharCodeRange::GetCount() const
{
    if (fLength < 1 || fLength > 4)
        return 0;
    const uint32_t low = GCharCodeBytes::BigEndianValue(GetLow(), fLength);
    const uint32_t high = GCharCodeBytes::BigEndianValue(GetHigh(), fLength);
    return static_cast<int32_t>(high - low + 1);
}

const unsigned char* GCharCodeRange::GetStorage() const
{
    return IsAllocated() ? fStorage.fAllocated : fStorage.fInline;
}

unsigned char* GCharCodeRange::GetStorage()
{
    return IsAllocated() ? fStorage.fAllocated : fStorage.fInline;
}

void GCharCodeRange::Assign(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength)
{
    if (!GCharCodeRangeLocal::IsValidLength(inLength)) {
        MakeEmpty();
        return;
    }
    // The new bytes are complete before the old storage goes, so the sources
    // may be this range's own bytes and an allocation failure leaves the
    // range as it was.
    const size_t length = static_cast<size_t>(inLength);
    unsigned char inlineBytes[sizeof fStorage.fInline] = {};
    unsigned char* bytes = inlineBytes;
    if (inLength > cMaxInternalCharCodeLength) {
        bytes = static_cast<unsigned char*>(GAllocator::GetInstance().Alloc(static_cast<uint32_t>(2 * inLength)));
        std::memset(bytes, 0, 2 * length);
    }
    if (inLow != nullptr)
        std::memcpy(bytes, inLow, length);
    if (inHigh != nullptr)
        std::memcpy(bytes + length, inHigh, length);
    ReleaseStorage();
    if (inLength > cMaxInternalCharCodeLength)
        fStorage.fAllocated = bytes;
    else
        std::memcpy(fStorage.fInline, inlineBytes, sizeof inlineBytes);
    fLength = static_cast<uint8_t>(inLength);
}

void GCharCodeRange::SetOne(const unsigned char* inBytes, int32_t inLength, int32_t inOffset)
{
    if (!GCharCodeRangeLocal::IsValidLength(inLength) || inBytes == nullptr) {
        MakeEmpty();
        return;
    }
    if (inLength == fLength) {
        std::memmove(GetStorage() + inOffset * inLength, inBytes, static_cast<size_t>(inLength));
        return;
    }
    // An empty range, or one of another length, takes the code's length; the
    // other code is zero until it is set.
    if (inOffset == 0)
        Assign(inBytes, nullptr, inLength);
    else
        Assign(nullptr, inBytes, inLength);
}

void GCharCodeRange::MakeEmpty()
{
    ReleaseStorage();
    fLength = 0;
    std::memset(&fStorage, 0, sizeof fStorage);
}

void GCharCodeRange::ReleaseStorage()
{
    if (IsAllocated()) {
        GAllocator::GetInstance().Free(fStorage.fAllocated, 2u * fLength);
        fStorage.fAllocated = nullptr;
        fLength = 0;
    }
}

bool operator==(const GCharCodeRange& inLeft, const GCharCodeRange& inRight)
{
    const size_t length = static_cast<size_t>(inLeft.GetLength());
    return inLeft.GetLength() == inRight.GetLength()
        && std::memcmp(inLeft.GetLow(), inRight.GetLow(), length) == 0
        && std::memcmp(inLeft.GetHigh(), inRight.GetHigh(), length) == 0;
}

bool operator!=(const GCharCodeRange& inLeft, const GCharCodeRange& inRight)
{
    return !(inLeft == inRight);
}
