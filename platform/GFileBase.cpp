#include "platform/GFileBase.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"

// The lock is made here and lives as long as its smart pointer is shared.
// When it cannot be made the construction fails (the memory exception passes
// on): a file object without its lock would let the streams that share it
// interleave their reads.
template <class Imp>
GFileBase<Imp>::GFileBase(const GPathName& inPath, bool inRemoveOnClose)
    : fPath(inPath),
      fReopen(false),
      fOpenMode(0),
      fRemoveOnClose(inRemoveOnClose),
      fOpen(false),
      fPositionDirty(false),
      fPosition(0),
      fLength(-1),
      fLock(new GMutexBase<PWin32MutexImp>)
{
}

template <class Imp>
GFileBase<Imp>::~GFileBase()
{
    // Removal is tried even when closing failed: the handle is given up
    // either way.
    try {
        Imp::Close();
    } catch (...) {
    }
    if (fRemoveOnClose) {
        try {
            Imp::RemoveFile();
        } catch (...) {
        }
    }
}

template <class Imp>
void GFileBase<Imp>::Open(int32_t inMode)
{
    GExceptionLocation location(fPath);
    if (fOpen)
        return;
    fReopen = false;
    Imp::Open(inMode);
    fOpenMode = inMode;
    fOpen = true;
}

template <class Imp>
int32_t GFileBase<Imp>::Read(GBuffer& outBuffer, int32_t inCount)
{
    GExceptionLocation location(fPath);
    outBuffer.Clear();
    if (inCount <= 0)
        return 0;
    if (fPositionDirty) {
        Imp::SetFilePosition();
        fPositionDirty = false;
    }
    return Imp::Read(outBuffer, inCount);
}

template <class Imp>
int32_t GFileBase<Imp>::Write(const GBuffer& inBuffer)
{
    GExceptionLocation location(fPath);
    if (fReopen) {
        if (fPosition != 0)
            fPositionDirty = true;
        fReopen = false;
        Imp::Reopen(fOpenMode);
    }
    if (inBuffer.IsEmpty())
        return 0;
    if (fPositionDirty) {
        Imp::SetFilePosition();
        fPositionDirty = false;
    }
    return Imp::Write(inBuffer);
}

template <class Imp>
int64_t GFileBase<Imp>::GetLength()
{
    GExceptionLocation location(fPath);
    if (fLength == -1)
        fLength = Imp::GetLength();
    return fLength;
}

template <class Imp>
void GFileBase<Imp>::SetPosition(int64_t inPosition)
{
    if (inPosition == fPosition)
        return;
    fPosition = inPosition;
    fPositionDirty = true;
}

template <class Imp>
void GFileBase<Imp>::SetLength(int64_t inLength)
{
    GExceptionLocation location(fPath);
    fPosition = inLength;
    // Until the system's pointer is there, the next read or write moves it.
    fPositionDirty = true;
    Imp::SetEndAtPosition();
    fPositionDirty = false;
}

template <class Imp>
int64_t GFileBase<Imp>::GetPosition() const
{
    if (fPosition == -1) {
        GExceptionLocation location(fPath);
        fPosition = Imp::GetFilePosition();
    }
    return fPosition;
}

template <class Imp>
const GPathName& GFileBase<Imp>::GetPathName() const
{
    return fPath;
}

template <class Imp>
int64_t GFileBase<Imp>::GetCachedPosition() const
{
    return fPosition;
}

template <class Imp>
void GFileBase<Imp>::SetCachedPosition(int64_t inPosition)
{
    fPosition = inPosition;
}

template <class Imp>
int64_t GFileBase<Imp>::GetCachedLength() const
{
    return fLength;
}

template <class Imp>
void GFileBase<Imp>::SetCachedLength(int64_t inLength)
{
    fLength = inLength;
}

template <class Imp>
bool GFileBase<Imp>::IsReopenPending() const
{
    return fReopen;
}

template <class Imp>
bool GFileBase<Imp>::IsOpen() const
{
    return fOpen;
}

template <class Imp>
void GFileBase<Imp>::SetOpen(bool inOpen)
{
    fOpen = inOpen;
}

template class GFileBase<PWin32FileImp>;
