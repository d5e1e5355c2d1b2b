// PWinForkInStream: reads one fork (data stream) of a file.
//
// The stream opens the fork (the file's API path followed by the fork name)
// before its first operation, for reading with the random-access hint, and
// lets other handles read and write the fork meanwhile. It never raises an
// exception: failures read as -1, the convention of the fork streams.
//
// A fork that cannot be opened stays unopened for the stream's life (it is
// not tried again): Read and Skip give -1, Reset does nothing and the length
// is 0.
//
// The position and the length are 32-bit, as the system calls the stream
// uses (SetFilePointer without its high half, the low half of GetFileSize).
#pragma once

#include <cstdint>

#include <windows.h>

#include "core/GString.h"
#include "io/GInStream.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinHandle.h"

class PWinForkInStream : public GInStream {
public:
    // Not opened yet; position 0.
    PWinForkInStream(const GPathName& inFile, const GString& inForkName);
    // Closes the fork when it was opened.
    ~PWinForkInStream() override;

    // A new stream on the same fork with its own handle, moved forward to
    // this stream's position.
    GInStream* CreateClone() const override;
    // Replaces the buffer's content by at most inMaxCount bytes from the
    // position and returns their count; -1 with an empty buffer at the end of
    // the fork, for a count of 0 or below, and when the fork cannot be read.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Moves forward by the smaller of the count and what is left of the fork
    // and returns the distance moved; a count of 0 or below moves nothing.
    // -1 when the fork cannot be opened or the move fails.
    int64_t Skip(int64_t inCount) override;
    // Back to the start of the fork.
    void Reset() override;
    // The fork's length (the low 32 bits of its size); 0 when it cannot be
    // opened.
    virtual int32_t GetLength() const;

    int32_t GetPosition() const { return fPosition; }

private:
    // Opens the fork unless that was tried before; true when it is open.
    bool EnsureOpen() const;

    GPathName fPath;
    GString fForkName;
    int32_t fPosition;
    mutable PWinHandle fHandle;  // null until first used; INVALID_HANDLE_VALUE when the open failed
};
