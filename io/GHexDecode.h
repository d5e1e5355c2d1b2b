// GHexDecode: an in-stream that turns hexadecimal text read from another
// stream into bytes.
//
// White space (GStringSupport::IsWhiteSpace of a byte: space, TAB, LF, CR,
// VT, BS) is skipped; the digits 0-9, a-f and A-F make bytes two by two, the
// first digit the high half; ">" ends the data, and a single digit before it
// becomes the high half of a last byte (low half 0). Without ">" the data
// ends with the source, and a single last digit is dropped. Any other byte
// throws GSimpleException GMessageIDs::cInvalidDataToDecode; the bytes already decoded by
// that Read are lost with it.
//
// Built from a reference it borrows the source (the caller keeps it alive);
// built from a pointer it owns the source and deletes it. Skip is the base
// one (read and drop).
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GHexDecode : public GInStream {
public:
    explicit GHexDecode(GInStream& inSource);
    explicit GHexDecode(GInStream* inSource);
    ~GHexDecode() override;

    // A decoder over a clone of the source (owned), with the same end state;
    // null when the source cannot clone.
    GInStream* CreateClone() const override;
    // Replaces the buffer by up to inMaxCount decoded bytes; their count, -1
    // when the data has ended and nothing came. A count of 0 or below
    // delivers nothing: 0 before the end of the data, -1 after it.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Resets the source and forgets the end of the data.
    void Reset() override;

private:
    GInStream* fSource;
    bool fOwnsSource;
    bool fEnded;
};
