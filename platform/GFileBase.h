// GFileBase: the framework's open file, a platform-neutral facade that
// derives from its Windows implementation (GFileBase<PWin32FileImp>).
//
// The facade knows the file's path, caches the position and the length, and
// seeks lazily: SetPosition only remembers the new position, and the system's
// file pointer is moved just before the next read or write. The length is
// read from the system once and afterwards only raised by writes that end
// beyond it; a file changed through another handle keeps its old cached
// length.
//
// Open modes (bits, see PWin32FileImp): 1 read, 2 write, 4 make the missing
// parent folder and open or create, 8 create or empty, 0x20 others may write
// (0x30: write and read; without 0x20 others may read), 0x40 write-through.
// The system uses 1 (reading), 6 (writing without emptying), 14 (writing an
// emptied file) and 78 (14 with write-through).
//
//     GFileBase<PWin32FileImp> file(path, false);
//     file.Open(PWin32FileImp::cOpenRead);
//     file.SetPosition(100);
//     file.Read(bytes, 16);     // bytes 100 to 115
//
// Each operation runs under an error context on the path, so a failure reads
// as the path, ": " and the system's text. The object itself locks nothing:
// its lock is for the users that share it between threads (the file input
// stream holds it around each read and length query).
#pragma once

#include <cstdint>

#include "core/GSmartPtr.h"
#include "platform/GMutexBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileImp.h"
#include "platform/win32/PWin32MutexImp.h"

class GBuffer;

template <class Imp>
class GFileBase : public Imp {
public:
    // The file is not opened yet. With inRemoveOnClose the destructor deletes
    // the file.
    GFileBase(const GPathName& inPath, bool inRemoveOnClose);
    // Closes the file and deletes it when so asked; never throws (closing
    // and removal errors are dropped).
    virtual ~GFileBase();

    GFileBase(const GFileBase&) = delete;
    GFileBase& operator=(const GFileBase&) = delete;

    // Opens the file with the mode, once: opening an open object again does
    // nothing, and the first mode stays.
    void Open(int32_t inMode);
    // Replaces the buffer's content by at most inCount bytes read at the
    // position; returns the count read, 0 at the end of the file or for a
    // count of 0 or below.
    int32_t Read(GBuffer& outBuffer, int32_t inCount);
    // Writes the buffer at the position; returns its length (0 for an empty
    // buffer, which writes nothing).
    int32_t Write(const GBuffer& inBuffer);
    // The cached length, read from the system on first use. A closed file
    // gives the size of its folder entry; a missing one -1, which is not
    // cached.
    int64_t GetLength();
    // Remembers the position for the next read or write.
    void SetPosition(int64_t inPosition);
    // Makes the open file inLength bytes long, cut there or lengthened (the
    // new bytes unspecified); the position becomes inLength.
    void SetLength(int64_t inLength);
    // The in-process lock for the users that share the object; never null.
    const GSmartPtr<GMutexBase<PWin32MutexImp>>& GetLock() const { return fLock; }

    // Slots 0 to 6 (declared by the implementation).
    // The cached position; -1 is first read from the system and cached.
    int64_t GetPosition() const override;
    const GPathName& GetPathName() const override;
    int64_t GetCachedPosition() const override;
    void SetCachedPosition(int64_t inPosition) override;
    int64_t GetCachedLength() const override;
    void SetCachedLength(int64_t inLength) override;
    bool IsReopenPending() const override;
    // Slots 7 and 8.
    virtual bool IsOpen() const;
    virtual void SetOpen(bool inOpen);

private:
    GPathName fPath;
    bool fReopen;         // the next write reopens the file with fOpenMode first
    int32_t fOpenMode;    // the mode of the last open
    bool fRemoveOnClose;  // the destructor deletes the file
    bool fOpen;           // opened through the facade
    bool fPositionDirty;  // fPosition has not been given to the system yet
    mutable int64_t fPosition;  // -1: ask the system (cached by const GetPosition)
    int64_t fLength;      // -1: ask the system
    GSmartPtr<GMutexBase<PWin32MutexImp>> fLock;
};

extern template class GFileBase<PWin32FileImp>;
