// GFileInStream: reads a file.
//
// The stream and all its clones share one file object (a counted
// GFileBase<PWin32FileImp>); each keeps its own position. Every read and
// length query holds the file object's lock, and a read first gives the file
// object the stream's position, so clones may read on different threads.
// Clones are made and destroyed on one thread at a time (the share count is
// not locked).
//
// Built from a path, the stream opens the file for reading (mode 1: the file
// must exist, others may read it but not write it) with its first read, not
// before: making the stream never fails for a missing or locked file, the
// first read does. Open and read failures raise PWin32SystemException with
// the Windows error code, with the file's path as error context. Reading
// beyond the end is no failure: Read gives -1 and an empty buffer.
//
// The length is asked from the system once and shared by every stream on the
// file object; it is not refreshed afterwards.
#pragma once

#include <cstdint>

#include "core/GSmartPtr.h"
#include "io/GInStream.h"
#include "platform/GFileBase.h"

class GPathName;

class GFileInStream : public GInStream {
public:
    // A new file object for the path, opened by the first read. Position 0.
    explicit GFileInStream(const GPathName& inPath);
    // Shares a file object (normally an opened one); position 0. A file
    // object that is not open yet is opened for reading by the first read.
    // A null file object throws GSimpleException 2450.
    explicit GFileInStream(const GSmartPtr<GFileBase<PWin32FileImp>>& inFile);
    ~GFileInStream() override;

    // A stream on the same file object at the same position.
    GInStream* CreateClone() const override;
    // Up to inMaxCount bytes from the stream's position; -1 with an empty
    // buffer at the end of the file or for a count of 0 or below.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Advances over the smaller of the count and what is left before the
    // cached length; no system call beyond the first length query.
    int64_t Skip(int64_t inCount) override;
    // Position 0.
    void Reset() override;

    // The file object's cached length (-1 for a file that does not exist).
    virtual int64_t GetLength() const;

    const GSmartPtr<GFileBase<PWin32FileImp>>& GetFile() const { return fFile; }

private:
    GSmartPtr<GFileBase<PWin32FileImp>> fFile;
    int64_t fPosition;
};
