// GReadAheadStream: reads its source on a worker thread into a ring of
// blocks while the caller consumes the blocks already filled, so that a slow
// source (a file on a network volume) is read while the caller works.
//
// The worker fills the blocks in turn and waits (polling every 5 ms) while
// the ring is full; Read takes filled blocks (polling every 5 ms while none
// is ready). The worker never fills the block the caller stands on, and the
// caller never enters a block before the worker has filled it, so the bytes
// are copied without a lock; the lock guards the source, which the worker,
// Skip, Reset and CreateClone use.
//
// At the end of the data Read returns 0. When the source fails, the worker
// keeps the exception and ends; the caller gets the bytes read before the
// failure, then the exception itself from Read or Skip, so a failed source
// never looks like a short one. Destroying the stream stops the worker and
// waits for it (polling every 10 ms); a source that blocks in its Read keeps
// the destructor waiting until that read returns.
//
// The thread is started by the platform's thread start; when it cannot be
// started, the constructor (or Reset) throws GSimpleException 40253 to 40256.
// Built from a reference the stream borrows its source; built from a pointer
// it owns it. One caller thread at a time.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "io/GInStream.h"

class GReadAheadStream : public GInStream {
public:
    // inBlockSize bytes per block, inBlockCount blocks (at least 2; fewer
    // count as 2).
    GReadAheadStream(GInStream& inSource, int32_t inBlockSize, int32_t inBlockCount);
    GReadAheadStream(GInStream* inSource, int32_t inBlockSize, int32_t inBlockCount);
    ~GReadAheadStream() override;

    // A read-ahead stream (3 blocks of 1,048,576 bytes) over a clone of the
    // source, taken where this stream's worker stands; null when the source
    // cannot clone.
    GInStream* CreateClone() const override;
    // Up to inMaxCount bytes; 0 at the end of the data.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Passes buffered bytes, then skips the rest in the source while the
    // worker has not reached its end; the number of bytes passed.
    int64_t Skip(int64_t inCount) override;
    // Back to the start of the source: a finished worker is started again;
    // a running one drops what it buffered and goes on from the start.
    void Reset() override;

    static constexpr int32_t cCloneBlockSize = 1048576;
    static constexpr int32_t cCloneBlockCount = 3;

    class ReaderThread;

private:
    GInStream* fSource;
    bool fOwnsSource;
    GAutoPtr<ReaderThread> fReader;
};
