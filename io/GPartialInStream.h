// GPartialInStream: a window of its source, given by a 64-bit offset and a
// length (-1: up to the source's end).
//
// Built from a reference it works on its own clone of the source; built from
// a pointer it takes the source over; the destructor deletes it. Making the
// stream and Reset reset the source and skip it to the offset.
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GPartialInStream : public GInStream {
public:
    // Throws GSimpleException 40017 when the source cannot clone.
    GPartialInStream(GInStream& inSource, int64_t inOffset, int64_t inLength);
    GPartialInStream(GInStream* inSource, int64_t inOffset, int64_t inLength);
    ~GPartialInStream() override;

    // The same window over a clone of the source at the same position; null
    // when the source cannot clone.
    GInStream* CreateClone() const override;
    // Reads up to inMaxCount bytes, cut at the window's end; nothing left
    // empties the buffer and gives -1.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Skips the source, cut at the window's end; a count of 0 or below gives 0.
    int64_t Skip(int64_t inCount) override;
    // Back to the offset.
    void Reset() override;
    // The window's length; a negative length removes the limit.
    virtual void SetPartialLength(int64_t inLength);

private:
    // The count cut to the bytes left in the window.
    int64_t CutToWindow(int64_t inCount) const;

    GInStream* fSource;
    int64_t fOffset;
    int64_t fPosition;  // in the source
    int64_t fLength;    // -1: no limit
};
