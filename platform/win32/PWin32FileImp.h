// PWin32FileImp: the Windows half of the framework's open file.
//
// It owns one Windows file handle and makes the system calls: open by a mode
// of flags, read, write, length, file pointer, byte-range locks, close. What
// it needs to know about the file (its path, the cached position and length,
// whether a reopen is pending) it asks through seven pure virtual operations
// that the neutral facade GFileBase defines; it is only ever used as the base
// of GFileBase<PWin32FileImp>.
//
// Every failing system call raises PWin32SystemException with the system's
// error code (a failure without an error code raises nothing).
//
// The handle is not shared: the object cannot be copied, so exactly one
// object closes it.
#pragma once

#include <cstdint>

class GBuffer;
class GPathName;

class PWin32FileImp {
public:
    // The bits of an open mode.
    enum {
        cOpenRead = 0x01,          // GENERIC_READ
        cOpenWrite = 0x02,         // GENERIC_WRITE
        cOpenCreate = 0x04,        // make the missing parent folder; open or create the file
        cOpenEmpty = 0x08,         // create the file or empty it (wins over cOpenCreate's disposition)
        cOpenShareRead = 0x10,     // with cOpenShareWrite: others may read as well
        cOpenShareWrite = 0x20,    // others may write instead of read
        cOpenWriteThrough = 0x40,  // FILE_FLAG_WRITE_THROUGH
        cOpenShareDelete = 0x80,   // others may remove or rename the file while it is open
    };

    // No file open.
    PWin32FileImp();

    PWin32FileImp(const PWin32FileImp&) = delete;
    PWin32FileImp& operator=(const PWin32FileImp&) = delete;

    // Opens the file at GetPathName() with the mode's access, sharing and
    // disposition. On success a handle held before is closed and the new one
    // kept; on failure the object keeps what it had.
    void Open(int32_t inMode);
    // Closes the handle when one is held.
    void Close();
    // Writes go to the system at once, so there is nothing to flush.
    void Flush() const;
    // Reads at most inCount bytes into the buffer (whose content they
    // replace) and advances the cached position; 0 at the end of the file.
    int32_t Read(GBuffer& outBuffer, int32_t inCount) const;
    // Writes the whole buffer, advances the cached position and raises the
    // cached length when the write ends beyond it; returns the buffer's
    // length. A write that fails has moved the cached position (and length)
    // only by the part the system reports written.
    int32_t Write(const GBuffer& inBuffer);
    // The length of the open file; of a closed file the size its folder
    // entry records, or -1 when there is no such file.
    int64_t GetLength() const;
    // Makes the open file end at the cached position: cut there, or
    // lengthened to it; caches that length.
    void SetEndAtPosition();
    // Locks (inLock true) or unlocks a byte range. Never waits: a range that
    // another handle holds fails at once (error 33).
    void SetRegionLocked(int64_t inOffset, int64_t inLength, bool inLock);

    // Slots 0 to 6, defined by GFileBase.
    virtual int64_t GetPosition() const = 0;
    virtual const GPathName& GetPathName() const = 0;
    virtual int64_t GetCachedPosition() const = 0;
    virtual void SetCachedPosition(int64_t inPosition) = 0;
    virtual int64_t GetCachedLength() const = 0;
    virtual void SetCachedLength(int64_t inLength) = 0;
    virtual bool IsReopenPending() const = 0;

protected:
    // Only a facade deriving from this class is made and destroyed.
    ~PWin32FileImp();

    // Close, then Open(inMode).
    void Reopen(int32_t inMode);
    // Moves the system's file pointer to the cached position unless it
    // stands there already.
    void SetFilePosition() const;
    // The system's file pointer.
    int64_t GetFilePosition() const;
    // Deletes the file at GetPathName(), clearing its read-only attribute for
    // the attempt (and setting it again when the file stays); a missing file
    // is no error. The facade's remove-on-close uses it.
    void RemoveFile();

    // The Windows file handle; INVALID_HANDLE_VALUE while no file is open.
    void* fHandle;  // a HANDLE, kept untyped so that includers need no Windows header

private:
    // The const operations keep the facade's caches up to date.
    PWin32FileImp& Mutable() const { return const_cast<PWin32FileImp&>(*this); }
};
