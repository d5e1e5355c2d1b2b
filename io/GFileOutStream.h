// GFileOutStream: writes a file.
//
// Built from a path, the stream makes and owns its file object and opens it
// at once for writing (mode 6: the missing parent folder and the file are
// created; or mode 14 with inEmpty, which also empties the file); others may
// read the file while it is open. Without emptying, writing starts at offset
// 0 over the old bytes, and bytes beyond the last one written keep their old
// values. Built from a file object, it writes to that already opened object
// from offset 0, owning it only when handed over by an owning GAutoPtr.
//
// Each write goes to the system at once. Failures raise
// PWin32SystemException with the Windows error code, with the file's path as
// error context. Used from one thread at a time; the file object's lock is
// not taken.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "io/GOutStream.h"
#include "platform/GFileBase.h"

class GPathName;

class GFileOutStream : public GOutStream {
public:
    // A new file object for the path, opened with mode 6, or 14 when
    // inEmpty is true.
    GFileOutStream(const GPathName& inPath, bool inEmpty);
    // Writes to the opened file object, which the caller keeps and deletes.
    // A null file object (here and below) throws GSimpleException 2450.
    explicit GFileOutStream(GFileBase<PWin32FileImp>* inFile);
    // Takes the file object over, owning it when the auto-pointer owned it.
    explicit GFileOutStream(GAutoPtr<GFileBase<PWin32FileImp>, GDeletePtr> inFile);
    // Deletes (and so closes) an owned file object; a borrowed one is only
    // flushed.
    ~GFileOutStream() override;

    // Writes all bytes at the stream's position; returns their count (0 for
    // an empty buffer, which writes nothing).
    int32_t Write(const GBuffer& inData) override;
    // Moves the write position forward by the count, also past the end (a
    // later write extends the file there); returns the count. A count of 0
    // or below moves nothing and gives 0.
    int64_t Skip(int64_t inCount) override;
    // Write position 0.
    void Reset() override;
    // The file object's flush; it holds no bytes back.
    void Flush() override;

    // The file object's cached length, asked from the system on first use.
    virtual int64_t GetLength() const;

private:
    bool fOwnsFile;
    GFileBase<PWin32FileImp>* fFile;
};
