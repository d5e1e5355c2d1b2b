#include "io/GReadAheadStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "core/GBuffer.h"
#include "core/GTable.h"
#include "platform/GMutexLocker.h"
#include "platform/GThreadBase.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32ThreadImp.h"

// The worker and the state it shares with the caller. Blocks are counted by
// sequence numbers from the worker's start: block n lives in slot n modulo
// the block count. The worker may fill block n once the caller stands on
// block n - count + 1 or later (before the caller's first block: on the
// first count blocks); the caller may enter block n once it is filled.
class GReadAheadStream::ReaderThread : public GThreadBase<PWin32ThreadImp> {
public:
    ReaderThread(GInStream& ioSource, int32_t inBlockSize, int32_t inBlockCount)
        : fBlockSize(std::max<int32_t>(inBlockSize, 1)),
          fBlockCount(std::max<int32_t>(inBlockCount, 2)),
          fOffset(0),
          fProduced(0),
          fConsumerBlock(-1),
          fFinished(true),
          fFailed(false),
          fStopRequested(false),
          fSource(ioSource)
    {
        for (int32_t i = 0; i < fBlockCount; ++i)
            fBlocks.Append(GBuffer());
    }

    ~ReaderThread() override { StopAndWait(); }

    // Starts a worker that reads from the source's current position.
    void StartWorker()
    {
        fProduced.store(0);
        fConsumerBlock.store(-1);
        fOffset = 0;
        fStopRequested.store(false);
        fFinished.store(false);
        try {
            Start();
        } catch (...) {
            fFinished.store(true);
            throw;
        }
    }

    void Run() override
    {
        try {
            while (!fStopRequested.load()) {
                const int64_t block = fProduced.load();
                if (block >= std::max<int64_t>(fConsumerBlock.load(), 0) + fBlockCount) {
                    PSystem::MilliSleep(cWorkerPollMilliseconds);
                    continue;
                }
                GMutexLocker lock(fLock);
                if (fStopRequested.load())
                    break;
                if (fSource.Read(fBlocks[Slot(block)], fBlockSize) < 1)
                    break;
                // Counted under the lock, so a Reset never sees a block of
                // the old position that is not counted yet.
                fProduced.store(block + 1);
            }
            fFinished.store(true);
        } catch (...) {
            fFailure = std::current_exception();
            fFailed.store(true);
        }
    }

    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount)
    {
        outBuffer.Clear();
        int32_t delivered = 0;
        while (delivered < inMaxCount) {
            if (!EnterNextBlockIfUsedUp(true))
                break;
            const GBuffer& block = fBlocks[Slot(fConsumerBlock.load())];
            const int32_t count = std::min(inMaxCount - delivered, block.GetLength() - fOffset);
            outBuffer.AppendByteArray(block.GetPtr() + fOffset, count);
            fOffset += count;
            delivered += count;
        }
        if (delivered == 0)
            ThrowIfFailed();
        return delivered;
    }

    int64_t Skip(int64_t inCount)
    {
        if (inCount <= 0)
            return 0;
        GMutexLocker lock(fLock);
        int64_t passed = 0;
        while (passed < inCount && EnterNextBlockIfUsedUp(false)) {
            const int32_t left = fBlocks[Slot(fConsumerBlock.load())].GetLength() - fOffset;
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(inCount - passed, left));
            fOffset += count;
            passed += count;
        }
        if (passed < inCount) {
            ThrowIfFailed();
            // All that was buffered is passed; the worker goes on from where
            // the source stands after the skip.
            if (!fFinished.load())
                passed += fSource.Skip(inCount - passed);
        }
        return passed;
    }

    void Reset()
    {
        if (fFailed.load())
            return;
        GMutexLocker lock(fLock);
        fSource.Reset();
        if (!fFinished.load()) {
            // Everything buffered counts as consumed.
            const int64_t last = fProduced.load() - 1;
            fConsumerBlock.store(last);
            fOffset = last >= 0 ? fBlocks[Slot(last)].GetLength() : 0;
            return;
        }
        lock.ReleaseLock();
        StartWorker();
    }

    // A clone of the source where the worker stands: taken under the lock,
    // since the worker reads the source meanwhile.
    GInStream* CloneSource()
    {
        GMutexLocker lock(fLock);
        return fSource.CreateClone();
    }

private:
    static constexpr int32_t cWorkerPollMilliseconds = 5;
    static constexpr int32_t cReadPollMilliseconds = 5;
    static constexpr int32_t cStopPollMilliseconds = 10;

    int32_t Slot(int64_t inBlock) const { return static_cast<int32_t>(inBlock % fBlockCount); }

    // Moves the caller to the next block when its block is used up (or it
    // has none yet); with inWait, waits for the worker to fill it. False when
    // no further block comes (or, without inWait, none is filled yet).
    bool EnterNextBlockIfUsedUp(bool inWait)
    {
        const int64_t current = fConsumerBlock.load();
        if (current >= 0 && fOffset < fBlocks[Slot(current)].GetLength())
            return true;
        const int64_t next = current + 1;
        while (next >= fProduced.load()) {
            if (!inWait || fFailed.load())
                return false;
            // The worker counts its last block before it says it finished.
            if (fFinished.load())
                return next < fProduced.load() ? EnterBlock(next) : false;
            PSystem::MilliSleep(cReadPollMilliseconds);
        }
        return EnterBlock(next);
    }

    bool EnterBlock(int64_t inBlock)
    {
        fOffset = 0;
        fConsumerBlock.store(inBlock);
        return true;
    }

    void ThrowIfFailed() const
    {
        if (fFailed.load())
            std::rethrow_exception(fFailure);
    }

    void StopAndWait()
    {
        fStopRequested.store(true);
        while (!fFinished.load() && !fFailed.load())
            PSystem::MilliSleep(cStopPollMilliseconds);
    }

    GTable<GBuffer> fBlocks;
    const int32_t fBlockSize;
    const int32_t fBlockCount;
    int32_t fOffset;                     // bytes of the caller's block delivered; the caller's alone
    std::atomic<int64_t> fProduced;      // blocks filled since the worker started
    std::atomic<int64_t> fConsumerBlock; // the block the caller stands on; -1 before its first
    std::atomic<bool> fFinished;         // the worker ended at the end of the data or on request
    std::atomic<bool> fFailed;           // the worker ended by an exception (fFailure)
    std::atomic<bool> fStopRequested;
    std::exception_ptr fFailure;         // written before fFailed is set
    GMutex fLock;                        // guards the source
    GInStream& fSource;
};

GReadAheadStream::GReadAheadStream(GInStream& inSource, int32_t inBlockSize, int32_t inBlockCount)
    : fSource(&inSource), fOwnsSource(false), fReader(new ReaderThread(inSource, inBlockSize, inBlockCount))
{
    fReader->StartWorker();
}

GReadAheadStream::GReadAheadStream(GInStream* inSource, int32_t inBlockSize, int32_t inBlockCount)
    : fSource(inSource), fOwnsSource(true)
{
    try {
        fReader.Reset(new ReaderThread(*inSource, inBlockSize, inBlockCount));
        fReader->StartWorker();
    } catch (...) {
        fReader.Reset(nullptr);
        delete inSource;
        throw;
    }
}

GReadAheadStream::~GReadAheadStream()
{
    fReader.Reset(nullptr);
    if (fOwnsSource)
        delete fSource;
}

GInStream* GReadAheadStream::CreateClone() const
{
    GInStream* const clone = fReader->CloneSource();
    if (clone == nullptr)
        return nullptr;
    return new GReadAheadStream(clone, cCloneBlockSize, cCloneBlockCount);
}

int32_t GReadAheadStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    return fReader->Read(outBuffer, inMaxCount);
}

int64_t GReadAheadStream::Skip(int64_t inCount)
{
    return fReader->Skip(inCount);
}

void GReadAheadStream::Reset()
{
    fReader->Reset();
}
