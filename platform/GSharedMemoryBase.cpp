#include "platform/GSharedMemoryBase.h"

#include <algorithm>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GSharedMemoryLocker.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "platform/win32/PWin32SharedMemory.h"

namespace GSharedMemoryBaseLocal {

GBuffer MappingName(const GBuffer& inID)
{
    GBuffer name(GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
    name += inID;
    return name;
}

// The 32-bit integers are little-endian in the shared memory.
void EncodeLong(int32_t inValue, unsigned char outBytes[4])
{
    const uint32_t value = static_cast<uint32_t>(inValue);
    for (int i = 0; i < 4; ++i)
        outBytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

int32_t DecodeLong(const unsigned char inBytes[4])
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(inBytes[i]) << (8 * i);
    return static_cast<int32_t>(value);
}

}  // namespace GSharedMemoryBaseLocal

template <class Imp>
GSharedMemoryBase<Imp>::GSharedMemoryBase(const GBuffer& inPath, const GBuffer& inID,
                                          const GSharedMemoryAccess& inAccess)
    : fCursor(0),
      fLockWaitSeconds(inAccess.fLockWaitSeconds),
      fLockCount(0),
      fMutex(GIPPrefix::cSharedLock, inID)
{
    // Under the lock, so that opening and creating the same block are
    // serialised across processes.
    GSharedMemoryLocker lock(*this);
    fMapping.Reset(new Imp(inPath, GSharedMemoryBaseLocal::MappingName(inID),
                           inAccess.fSharing == GSharedMemoryAccess::cCurrentUserOnly));
}

template <class Imp>
GSharedMemoryBase<Imp>::GSharedMemoryBase(const GBuffer& inPath, const GBuffer& inID, int32_t inSize,
                                          bool& outCreated, const GSharedMemoryAccess& inAccess,
                                          const GTable<int32_t>& inNewHeader)
    : fCursor(0),
      fLockWaitSeconds(inAccess.fLockWaitSeconds),
      fLockCount(0),
      fMutex(GIPPrefix::cSharedLock, inID)
{
    GSharedMemoryLocker lock(*this);
    fMapping.Reset(new Imp(inPath, GSharedMemoryBaseLocal::MappingName(inID), inSize, outCreated,
                           inAccess.fSharing == GSharedMemoryAccess::cCurrentUserOnly));
    if (!outCreated)
        return;
    for (int32_t i = 0; i < inNewHeader.GetCount(); ++i)
        WriteLong(inNewHeader[i]);
    fCursor = 0;
}

template <class Imp>
GSharedMemoryBase<Imp>::~GSharedMemoryBase()
{
    try {
        GSharedMemoryLocker lock(*this);
        fMapping.Reset(nullptr);
    } catch (const GException& inFailure) {
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    }
    if (fLockCount > 0) {
        // Lock scopes still open: release the mutex once, as the last of
        // them would have; the mutex's own destructor must not release again.
        fLockCount = 0;
        fMutex.SetHeld(false);
        try {
            fMutex.Unlock();
        } catch (const GException& inFailure) {
            PWin32KernelObjectSupport::RecordFailure(inFailure);
        }
    }
}

template <class Imp>
int32_t GSharedMemoryBase<Imp>::GetLength() const
{
    return GetCheckedLength(GMessageIDs::cSharedMemoryReadError);
}

template <class Imp>
int32_t GSharedMemoryBase<Imp>::GetCheckedLength(int32_t inDamageID) const
{
    GSharedMemoryLocker lock(*this);
    if (!fMapping.Get() || !fMapping->IsHeaderIntact())
        throw GSimpleException(inDamageID);
    return fMapping->GetLength();
}

template <class Imp>
int32_t GSharedMemoryBase<Imp>::Read(void* outDestination, int32_t inCount)
{
    GSharedMemoryLocker lock(*this);
    if (fCursor < 0)
        return 0;
    const int32_t length = GetCheckedLength(GMessageIDs::cSharedMemoryReadError);
    if (fCursor >= length || inCount <= 0)
        return 0;
    const int32_t count = std::min(inCount, length - fCursor);
    fMapping->Read(fCursor, static_cast<unsigned char*>(outDestination), count);
    fCursor += count;
    return count;
}

template <class Imp>
int32_t GSharedMemoryBase<Imp>::Write(const void* inSource, int32_t inCount)
{
    GSharedMemoryLocker lock(*this);
    if (fCursor < 0)
        return 0;
    const int32_t length = GetCheckedLength(GMessageIDs::cSharedMemoryWriteError);
    if (fCursor >= length || inCount <= 0)
        return 0;
    const int32_t count = std::min(inCount, length - fCursor);
    fMapping->Write(fCursor, static_cast<const unsigned char*>(inSource), count);
    fCursor += count;
    return count;
}

template <class Imp>
void GSharedMemoryBase<Imp>::ReadLong(int32_t& outValue)
{
    using namespace GSharedMemoryBaseLocal;
    GShMemCursorGuard guard(*this);
    GSharedMemoryLocker lock(*this);
    if (static_cast<int64_t>(GetCheckedLength(GMessageIDs::cSharedMemoryReadError)) - fCursor < 4)
        throw GSimpleException(GMessageIDs::cNotEnoughData);
    unsigned char bytes[4];
    if (Read(bytes, 4) != 4)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    outValue = DecodeLong(bytes);
    guard.Release();
}

template <class Imp>
void GSharedMemoryBase<Imp>::WriteLong(int32_t inValue)
{
    using namespace GSharedMemoryBaseLocal;
    GShMemCursorGuard guard(*this);
    GSharedMemoryLocker lock(*this);
    if (static_cast<int64_t>(GetCheckedLength(GMessageIDs::cSharedMemoryWriteError)) - fCursor < 4)
        throw GSimpleException(GMessageIDs::cNotEnoughSpace);
    unsigned char bytes[4];
    EncodeLong(inValue, bytes);
    if (Write(bytes, 4) != 4)
        throw GSimpleException(GMessageIDs::cSharedMemoryWriteError);
    guard.Release();
}

template <class Imp>
void GSharedMemoryBase<Imp>::ReadBuffer(GBuffer& outBuffer)
{
    using namespace GSharedMemoryBaseLocal;
    GShMemCursorGuard guard(*this);
    GSharedMemoryLocker lock(*this);
    int32_t count = 0;
    ReadLong(count);
    if (static_cast<int64_t>(count) > static_cast<int64_t>(GetCheckedLength(GMessageIDs::cSharedMemoryReadError)) - fCursor)
        throw GSimpleException(GMessageIDs::cNotEnoughData);
    // A negative length reads nothing and is not the count it claims.
    int32_t read = 0;
    if (count > 0) {
        outBuffer.SetLength(count);
        read = Read(outBuffer.GetWritePtr(), count);
    }
    outBuffer.SetLength(read);
    if (read != count)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    guard.Release();
}

template <class Imp>
void GSharedMemoryBase<Imp>::WriteBuffer(const GBuffer& inBuffer)
{
    using namespace GSharedMemoryBaseLocal;
    GShMemCursorGuard guard(*this);
    GSharedMemoryLocker lock(*this);
    const int32_t count = inBuffer.GetLength();
    // The length word and the bytes must both fit before anything is written.
    if (static_cast<int64_t>(GetCheckedLength(GMessageIDs::cSharedMemoryWriteError)) - fCursor < static_cast<int64_t>(count) + 4)
        throw GSimpleException(GMessageIDs::cNotEnoughSpace);
    WriteLong(count);
    if (count >= 1 && Write(inBuffer.GetPtr(), count) != count)
        throw GSimpleException(GMessageIDs::cSharedMemoryWriteError);
    guard.Release();
}

template class GSharedMemoryBase<PWin32SharedMemory>;
