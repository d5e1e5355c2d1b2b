// GBuffer storage, editing, search, comparison and hashing. The number texts
// are in GBufferNumbers.cpp.
#include "core/GBuffer.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/GAllocator.h"
#include "core/GException.h"

const GBuffer GBuffer::cEmptyBuffer;

namespace {
namespace GBufferStorage {

// The text of a buffer without data: zero bytes, readable as 8-bit and as
// 16-bit text.
const unsigned char cEmptyText[4] = {0, 0, 0, 0};

// The largest allocation the 31 bits of the capacity word can record.
const int64_t cLargestSize = 0x7FFFFFFF;

unsigned char* NewStorage(int64_t inSize)
{
    if (inSize > cLargestSize)
        throw GMemoryException();
    void* block = GAllocator::GetInstance().Alloc(static_cast<uint32_t>(inSize));
    if (block == nullptr)
        throw GMemoryException();
    return static_cast<unsigned char*>(block);
}

// Storage for a grown buffer: a third more than the new length plus the two
// terminators, at least 8 bytes.
int64_t GrowthSize(int64_t inNewLength)
{
    const int64_t needed = inNewLength + 2;
    const int64_t size = std::max<int64_t>(8, needed + needed / 3);
    return std::min(size, std::max(needed, cLargestSize));
}

// The Allocate request of the single-byte and single-unit appends:
// a third more than the length they need, at least 8.
int32_t SmallAppendRequest(int64_t inNeededLength)
{
    if (inNeededLength > cLargestSize - 2)
        throw GMemoryException();
    const int64_t request = std::max<int64_t>(8, inNeededLength + inNeededLength / 3);
    return static_cast<int32_t>(std::min(request, cLargestSize - 2));
}

int32_t TextLength(const char* inText)
{
    const size_t length = std::strlen(inText);
    if (length > static_cast<size_t>(cLargestSize - 2))
        throw GMemoryException();
    return static_cast<int32_t>(length);
}

bool PointsInto(const unsigned char* inPointer, const unsigned char* inStorage, int32_t inSize)
{
    std::less_equal<const unsigned char*> notAfter;
    std::less<const unsigned char*> before;
    return inStorage != nullptr && notAfter(inStorage, inPointer) && before(inPointer, inStorage + inSize);
}

}  // namespace GBufferStorage
}  // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

GBuffer::GBuffer(const GBuffer& inOther) : GBuffer()
{
    if (inOther.GetAllocated())
        CopyByteArray(inOther.fData, inOther.fLength, inOther.GetArraySize());
    else
        TakeByteArray(inOther.fData, inOther.fLength, inOther.GetArraySize());
}

GBuffer::GBuffer(GBuffer&& ioOther) noexcept
    : fData(ioOther.fData), fLength(ioOther.fLength), fCapacity(ioOther.fCapacity)
{
    ioOther.fData = nullptr;
    ioOther.fLength = 0;
    ioOther.fCapacity = 0;
}

GBuffer::GBuffer(const char* inText) : GBuffer()
{
    if (inText != nullptr) {
        const int32_t length = GBufferStorage::TextLength(inText);
        CopyByteArray(reinterpret_cast<const unsigned char*>(inText), length, length + 1);
    }
}

GBuffer::GBuffer(const unsigned char* inBytes, int32_t inLength) : GBuffer()
{
    CopyByteArray(inBytes, inLength, inLength);
}

GBuffer::~GBuffer()
{
    ReleaseStorage();
}

GBuffer& GBuffer::operator=(const GBuffer& inOther)
{
    if (this != &inOther) {
        if (inOther.GetAllocated())
            CopyByteArray(inOther.fData, inOther.fLength, inOther.GetArraySize());
        else
            TakeByteArray(inOther.fData, inOther.fLength, inOther.GetArraySize());
    }
    return *this;
}

GBuffer& GBuffer::operator=(GBuffer&& ioOther) noexcept
{
    if (this != &ioOther) {
        ReleaseStorage();
        fData = ioOther.fData;
        fLength = ioOther.fLength;
        fCapacity = ioOther.fCapacity;
        ioOther.fData = nullptr;
        ioOther.fLength = 0;
        ioOther.fCapacity = 0;
    }
    return *this;
}

GBuffer& GBuffer::operator=(const char* inText)
{
    if (inText == nullptr) {
        fLength = 0;
    } else {
        const int32_t length = GBufferStorage::TextLength(inText);
        CopyByteArray(reinterpret_cast<const unsigned char*>(inText), length, length + 1);
    }
    return *this;
}

void GBuffer::Set(const unsigned char* inBytes, int32_t inLength)
{
    CopyByteArray(inBytes, inLength, inLength);
}

void GBuffer::SetFromStatic(const char* inText)
{
    if (inText == nullptr) {
        fLength = 0;
        return;
    }
    const int32_t length = GBufferStorage::TextLength(inText);
    TakeByteArray(reinterpret_cast<const unsigned char*>(inText), length, length + 1);
}

void GBuffer::SetFromStatic(const char* inText, int32_t inLength, int32_t inCapacity)
{
    // The given bytes are readable by definition, so the readable size is at
    // least the length: copies and terminator checks never read beyond it.
    int64_t capacity = inCapacity == -1 ? int64_t(inLength) + 1 : int64_t(inCapacity);
    capacity = std::max<int64_t>(capacity, inLength);
    capacity = std::min(capacity, GBufferStorage::cLargestSize);
    TakeByteArray(reinterpret_cast<const unsigned char*>(inText), inLength, static_cast<int32_t>(capacity));
}

void GBuffer::Swap(GBuffer& ioOther) noexcept
{
    std::swap(fData, ioOther.fData);
    std::swap(fLength, ioOther.fLength);
    std::swap(fCapacity, ioOther.fCapacity);
}

// ---------------------------------------------------------------------------
// Primitives

void GBuffer::SetAllocated(bool inOwned)
{
    fCapacity = inOwned ? (fCapacity | cOwnedBit) : (fCapacity & cSizeMask);
}

void GBuffer::SetArraySize(int32_t inSize)
{
    fCapacity = (fCapacity & cOwnedBit) | (static_cast<uint32_t>(inSize) & cSizeMask);
}

void GBuffer::ReleaseStorage() const noexcept
{
    if (GetAllocated() && fData != nullptr)
        GAllocator::GetInstance().Free(fData, static_cast<uint32_t>(GetArraySize()));
}

void GBuffer::TakeByteArray(const unsigned char* inBytes, int32_t inLength, int32_t inCapacity)
{
    if (inLength <= 0 || inBytes == nullptr) {
        fLength = 0;
        return;
    }
    ReleaseStorage();
    // Borrowed bytes are never written: the pointer loses its const only to
    // share the field with owned storage.
    fData = const_cast<unsigned char*>(inBytes);
    fLength = inLength;
    fCapacity = static_cast<uint32_t>(inCapacity) & cSizeMask;
}

void GBuffer::CopyByteArray(const unsigned char* inBytes, int32_t inLength, int32_t inSourceCapacity)
{
    if (inLength <= 0 || inBytes == nullptr) {
        fLength = 0;
        return;
    }
    const int64_t needed = int64_t(inLength) + 2;
    // The source's terminators come along when it has them; the bytes
    // themselves always do.
    const size_t count = static_cast<size_t>(std::max<int64_t>(inLength, std::min<int64_t>(needed, inSourceCapacity)));
    if (GetAllocated() && fData != nullptr && GetArraySize() >= needed) {
        if (inBytes != fData)
            std::memmove(fData, inBytes, count);
    } else {
        // New storage first: a failed allocation leaves the old bytes. The
        // source may be the old storage, which is freed only after the copy.
        unsigned char* storage = GBufferStorage::NewStorage(needed);
        std::memcpy(storage, inBytes, count);
        ReleaseStorage();
        fData = storage;
        fCapacity = cOwnedBit | static_cast<uint32_t>(needed);
    }
    fLength = inLength;
}

void GBuffer::MakeOwned() const
{
    if (fData == nullptr || GetAllocated())
        return;
    if (fLength > 0) {
        // The fields are mutable: a const reader may turn borrowed bytes into
        // an owned copy.
        const_cast<GBuffer*>(this)->CopyByteArray(fData, fLength, GetArraySize());
    } else {
        fData = nullptr;
        fCapacity = 0;
    }
}

// ---------------------------------------------------------------------------
// Storage and access

void GBuffer::SetLength(int32_t inLength)
{
    if (inLength < 0)
        inLength = 0;
    Allocate(inLength);
    fLength = inLength;
}

void GBuffer::Allocate(int32_t inLength)
{
    if (inLength < 0)
        return;
    int64_t needed = int64_t(inLength) + 2;
    if (GetAllocated() && GetArraySize() >= needed)
        return;
    // Borrowed bytes are never written, so their size does not count; all
    // of them are kept in the new storage.
    needed = std::max<int64_t>(needed, int64_t(fLength) + 2);
    unsigned char* storage = GBufferStorage::NewStorage(needed);
    if (fData != nullptr && fLength > 0)
        std::memcpy(storage, fData, static_cast<size_t>(fLength));
    ReleaseStorage();
    fData = storage;
    fCapacity = cOwnedBit | static_cast<uint32_t>(needed);
}

int32_t GBuffer::GetAllocatedLength() const
{
    return GetAllocated() ? GetArraySize() - 2 : 0;
}

const unsigned char* GBuffer::GetPtr() const
{
    if (fData == nullptr)
        return GBufferStorage::cEmptyText;
    if (!GetAllocated()) {
        // Borrowed text that is already terminated is handed out as it is.
        if (GetArraySize() > fLength && fData[fLength] == 0)
            return fData;
        MakeOwned();
        if (fData == nullptr)
            return GBufferStorage::cEmptyText;
    }
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
    return fData;
}

unsigned char* GBuffer::GetWritePtr()
{
    MakeOwned();
    if (fData == nullptr)
        return nullptr;
    fData[fLength] = 0;
    fData[fLength + 1] = 0;
    return fData;
}

unsigned char& GBuffer::operator[](int32_t inIndex)
{
    if (!GetAllocated())
        MakeOwned();
    return fData[inIndex];
}

unsigned short GBuffer::GetWordAt(int32_t inIndex) const
{
    unsigned short unit;
    std::memcpy(&unit, fData + 2 * int64_t(inIndex), sizeof unit);
    return unit;
}

void GBuffer::SetWordAt(int32_t inIndex, unsigned short inValue)
{
    if (!GetAllocated())
        MakeOwned();
    std::memcpy(fData + 2 * int64_t(inIndex), &inValue, sizeof inValue);
}

// ---------------------------------------------------------------------------
// Editing

void GBuffer::AppendByteArray(const unsigned char* inBytes, int32_t inCount)
{
    if (inCount <= 0 || inBytes == nullptr)
        return;
    ReplaceByteArray(fLength, 0, inBytes, inCount);
}

GBuffer& GBuffer::operator+=(const GBuffer& inOther)
{
    AppendByteArray(inOther.fData, inOther.fLength);
    return *this;
}

GBuffer& GBuffer::operator+=(const char* inText)
{
    if (inText != nullptr)
        AppendByteArray(reinterpret_cast<const unsigned char*>(inText), GBufferStorage::TextLength(inText));
    return *this;
}

GBuffer& GBuffer::AppendByteGrowing(unsigned char inByte)
{
    MakeOwned();
    if (int64_t(fLength) + 3 > GetArraySize())
        Allocate(GBufferStorage::SmallAppendRequest(int64_t(fLength) + 1));
    fData[fLength++] = inByte;
    return *this;
}

GBuffer& GBuffer::AppendUnitGrowing(unsigned short inUnit)
{
    MakeOwned();
    if (int64_t(fLength) + 4 > GetArraySize())
        Allocate(GBufferStorage::SmallAppendRequest(int64_t(fLength) + 2));
    std::memcpy(fData + fLength, &inUnit, sizeof inUnit);
    fLength += 2;
    return *this;
}

void GBuffer::ReplaceByteArray(int32_t inPosition, int32_t inCount, const unsigned char* inBytes, int32_t inNewCount)
{
    if (inBytes == nullptr || inNewCount < 0)
        inNewCount = 0;
    // Positions outside the buffer are brought into it.
    const int32_t position = std::min(std::max(inPosition, 0), fLength);
    const int32_t count = std::min(std::max(inCount, 0), fLength - position);
    if (count == 0 && inNewCount == 0)
        return;
    if (inNewCount > 0 && GetAllocated() && GBufferStorage::PointsInto(inBytes, fData, GetArraySize())) {
        // The new bytes lie in this buffer's storage, which the move below
        // may overwrite: work from a copy of them.
        const GBuffer copy(inBytes, inNewCount);
        ReplaceByteArray(position, count, copy.fData, inNewCount);
        return;
    }
    const int64_t newLength = int64_t(fLength) - count + inNewCount;
    if (newLength > GBufferStorage::cLargestSize - 2)
        throw GMemoryException();
    const int32_t tail = fLength - position - count;
    if (!GetAllocated() || GetArraySize() < newLength + 2) {
        const int64_t size = GBufferStorage::GrowthSize(newLength);
        unsigned char* storage = GBufferStorage::NewStorage(size);
        if (position > 0)
            std::memcpy(storage, fData, static_cast<size_t>(position));
        if (inNewCount > 0)
            std::memcpy(storage + position, inBytes, static_cast<size_t>(inNewCount));
        if (tail > 0)
            std::memcpy(storage + position + inNewCount, fData + position + count, static_cast<size_t>(tail));
        ReleaseStorage();
        fData = storage;
        fCapacity = cOwnedBit | static_cast<uint32_t>(size);
    } else {
        if (tail > 0 && count != inNewCount)
            std::memmove(fData + position + inNewCount, fData + position + count, static_cast<size_t>(tail));
        if (inNewCount > 0)
            std::memcpy(fData + position, inBytes, static_cast<size_t>(inNewCount));
    }
    fLength = static_cast<int32_t>(newLength);
}

void GBuffer::Replace(int32_t inPosition, int32_t inCount, const GBuffer& inBytes)
{
    ReplaceByteArray(inPosition, inCount, inBytes.fData, inBytes.fLength);
}

void GBuffer::Remove(int32_t inPosition, int32_t inCount)
{
    ReplaceByteArray(inPosition, inCount, nullptr, 0);
}

bool GBuffer::FindAndReplace(int32_t inStart, const GBuffer& inPattern, const GBuffer& inReplacement)
{
    if (inPattern.IsEmpty())
        return false;
    if (&inPattern == this || &inReplacement == this) {
        // The buffer changes while it is searched: keep the texts as they are now.
        const GBuffer pattern(inPattern);
        const GBuffer replacement(inReplacement);
        return FindAndReplace(inStart, pattern, replacement);
    }
    bool replaced = false;
    int32_t position = FindSubBuffer(inPattern, std::max(inStart, 0), false);
    while (position >= 0) {
        Replace(position, inPattern.fLength, inReplacement);
        replaced = true;
        position = FindSubBuffer(inPattern, position + inReplacement.fLength, false);
    }
    return replaced;
}

bool GBuffer::FindAndReplace(int32_t inStart, unsigned char inFrom, unsigned char inTo)
{
    const int32_t start = std::max(inStart, 0);
    if (start >= fLength)
        return false;
    MakeOwned();
    bool replaced = false;
    for (int32_t i = start; i < fLength; ++i) {
        if (fData[i] == inFrom) {
            fData[i] = inTo;
            replaced = true;
        }
    }
    return replaced;
}

// ---------------------------------------------------------------------------
// Search

int32_t GBuffer::FindFirstOccurrence(unsigned char inValue, int32_t inStart) const
{
    const int32_t start = std::max(inStart, 0);
    if (start >= fLength)
        return -1;
    const void* hit = std::memchr(fData + start, inValue, static_cast<size_t>(fLength - start));
    return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const unsigned char*>(hit) - fData);
}

int32_t GBuffer::FindFirstOccurrence(unsigned short inValue, int32_t inStart) const
{
    const int32_t units = fLength / 2;
    for (int32_t i = std::max(inStart, 0); i < units; ++i) {
        if (GetWordAt(i) == inValue)
            return i;
    }
    return -1;
}

int32_t GBuffer::FindFirstOccurrence(const unsigned char* inSet, int32_t inCount, int32_t inStart) const
{
    bool member[256] = {};
    for (int32_t i = 0; inSet != nullptr && i < inCount; ++i)
        member[inSet[i]] = true;
    for (int32_t i = std::max(inStart, 0); i < fLength; ++i) {
        if (member[fData[i]])
            return i;
    }
    return -1;
}

int32_t GBuffer::FindFirstOccurrence(const unsigned short* inSet, int32_t inCount, int32_t inStart) const
{
    const int32_t units = fLength / 2;
    const int32_t setSize = inSet == nullptr ? 0 : std::max(inCount, 0);
    for (int32_t i = std::max(inStart, 0); i < units; ++i) {
        if (std::find(inSet, inSet + setSize, GetWordAt(i)) != inSet + setSize)
            return i;
    }
    return -1;
}

int32_t GBuffer::FindFirstNonOccurrence(const unsigned char* inSet, int32_t inCount, int32_t inStart) const
{
    bool member[256] = {};
    for (int32_t i = 0; inSet != nullptr && i < inCount; ++i)
        member[inSet[i]] = true;
    for (int32_t i = std::max(inStart, 0); i < fLength; ++i) {
        if (!member[fData[i]])
            return i;
    }
    return -1;
}

int32_t GBuffer::FindFirstNonOccurrence(const unsigned short* inSet, int32_t inCount, int32_t inStart) const
{
    const int32_t units = fLength / 2;
    const int32_t setSize = inSet == nullptr ? 0 : std::max(inCount, 0);
    for (int32_t i = std::max(inStart, 0); i < units; ++i) {
        if (std::find(inSet, inSet + setSize, GetWordAt(i)) == inSet + setSize)
            return i;
    }
    return -1;
}

int32_t GBuffer::FindLastOccurrence(unsigned char inValue, int32_t inEnd) const
{
    for (int32_t i = std::min(inEnd, fLength - 1); i >= 0; --i) {
        if (fData[i] == inValue)
            return i;
    }
    return -1;
}

int32_t GBuffer::FindLastOccurrence(unsigned short inValue, int32_t inEnd) const
{
    for (int32_t i = std::min(inEnd, fLength / 2 - 1); i >= 0; --i) {
        if (GetWordAt(i) == inValue)
            return i;
    }
    return -1;
}

namespace {

// The first place of the pattern's bytes in [inBegin, inEnd), or null.
const unsigned char* FindBytes(const unsigned char* inBegin, const unsigned char* inEnd, const GBuffer& inPattern)
{
    const unsigned char* pattern = inPattern.GetPtr();
    const unsigned char* hit = std::search(
        inBegin, inEnd, std::boyer_moore_horspool_searcher<const unsigned char*>(pattern, pattern + inPattern.GetLength()));
    return hit == inEnd ? nullptr : hit;
}

}  // namespace

int32_t GBuffer::FindSubBuffer(const GBuffer& inPattern, int32_t inStart, bool inUnits) const
{
    if (inPattern.fLength == 0)
        return 0;
    if (fLength == 0)
        return -1;
    const int64_t patternLength = inPattern.fLength;
    if (!inUnits) {
        const int64_t start = std::max(inStart, 0);
        if (start + patternLength > fLength)
            return -1;
        const unsigned char* hit = FindBytes(fData + start, fData + fLength, inPattern);
        return hit == nullptr ? -1 : static_cast<int32_t>(hit - fData);
    }
    // 16-bit units: a match counts only where a unit begins.
    const int64_t end = fLength & ~int64_t(1);
    int64_t from = 2 * int64_t(std::max(inStart, 0));
    while (from + patternLength <= end) {
        const unsigned char* hit = FindBytes(fData + from, fData + end, inPattern);
        if (hit == nullptr)
            return -1;
        const int64_t offset = hit - fData;
        if (offset % 2 == 0)
            return static_cast<int32_t>(offset / 2);
        from = offset + 1;
    }
    return -1;
}

GBuffer GBuffer::GetSubBuffer(int32_t inPosition, int32_t inCount) const
{
    GBuffer result;
    GetSubBuffer(result, inPosition, inCount);
    return result;
}

void GBuffer::GetSubBuffer(GBuffer& outBuffer, int32_t inPosition, int32_t inCount) const
{
    const int32_t position = std::max(inPosition, 0);
    if (position > fLength) {
        outBuffer.fLength = 0;
        return;
    }
    const int32_t available = fLength - position;
    const int32_t count = (inCount < 0 || inCount > available) ? available : inCount;
    if (count == 0) {
        outBuffer.fLength = 0;
        return;
    }
    outBuffer.CopyByteArray(fData + position, count, count);
}

// ---------------------------------------------------------------------------
// Comparison and hashing

bool GBuffer::operator<(const GBuffer& inOther) const
{
    const int32_t common = std::min(fLength, inOther.fLength);
    const int order = common == 0 ? 0 : std::memcmp(fData, inOther.fData, static_cast<size_t>(common));
    if (order != 0)
        return order < 0;
    return fLength < inOther.fLength;
}

GBuffer operator+(const GBuffer& inFirst, const GBuffer& inSecond)
{
    GBuffer result(inFirst);
    result += inSecond;
    return result;
}
