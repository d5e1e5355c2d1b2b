// GPaddedInStream: an in-stream that pads its source with a fill byte up to a
// multiple of a block size. Its length is the source's rounded up to the
// next multiple of the block size; an empty source stays empty.
//
// Built from a reference it works on its own clone of the source; built from
// a pointer it takes the source over. Either way the source is reset when
// the stream is made and deleted by the destructor. Skip is the base one
// (read and drop).
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GPaddedInStream : public GInStream {
public:
    // Throws GSimpleException 40017 when the source cannot clone. A block
    // size of 0 counts as 1 (no padding).
    GPaddedInStream(GInStream& inSource, uint32_t inBlockSize, unsigned char inPadByte);
    GPaddedInStream(GInStream* inSource, uint32_t inBlockSize, unsigned char inPadByte);
    ~GPaddedInStream() override;

    // A padded stream over a clone of the source at the same position; null
    // when the source cannot clone.
    GInStream* CreateClone() const override;
    // Reads up to inMaxCount bytes of the source; when the source gave fewer,
    // pad bytes follow until the total so far is a multiple of the block
    // size or the count is reached. The bytes delivered, -1 when none.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Resets the source and the count delivered.
    void Reset() override;

private:
    GInStream* fSource;
    uint32_t fDelivered;  // bytes delivered since the start
    uint32_t fBlockSize;
    unsigned char fPadByte;
};
