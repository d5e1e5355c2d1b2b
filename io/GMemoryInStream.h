// GMemoryInStream: reads a GBuffer in place.
//
// Built from a reference it borrows the buffer, which must outlive the stream
// and must not change while the stream is in use; built from a pointer it
// owns the buffer and deletes it. Bytes can be pushed back as far as the
// start of the buffer. A clone owns a copy of the buffer, so it keeps reading
// the bytes it was made with.
//
// Used by one thread at a time.
#pragma once

#include <cstdint>

#include "io/GBufferedInStream.h"

class GBuffer;

class GMemoryInStream : public GBufferedInStream {
public:
    explicit GMemoryInStream(const GBuffer& inBuffer);
    // A temporary would be gone before the first read.
    GMemoryInStream(const GBuffer&& inBuffer) = delete;
    explicit GMemoryInStream(GBuffer* inBuffer);
    ~GMemoryInStream() override;

    // A stream that owns a copy of the buffer, at the same position and with
    // the same mark.
    GInStream* CreateClone() const override;
    // Copies the smaller of inMaxCount and the bytes left; nothing to deliver
    // (also for a count of 0) empties the buffer and gives -1.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Advances over the smaller of the count and the bytes left.
    int64_t Skip(int64_t inCount) override;
    // Position 0, mark cleared.
    void Reset() override;
    // Moves back by the count, or to the start when that is nearer; returns
    // the distance moved.
    int32_t Unread(int32_t inCount) override;
    void SetRollBackPoint() override;
    // Back to the mark: the distance moved; -1 without a mark. The mark is
    // cleared either way.
    int32_t RollBack() override;

    // The buffer's length.
    virtual int32_t GetLength() const;

private:
    const GBuffer* fBuffer;
    bool fOwnsBuffer;
    int32_t fPosition;
    int32_t fRollBackMark;  // -1: no mark
};
