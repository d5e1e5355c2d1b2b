// GHexEncode: an in-stream that reads bytes from another stream and delivers
// them as lower-case hexadecimal text, two digits per byte, high digit first.
// With the end marker on, ">" follows the last digit once the source is
// exhausted.
//
// A request for an odd number of characters may split a byte: its second
// digit is held back and delivered first by the next Read.
//
// Built from a reference it borrows the source (the caller keeps it alive);
// built from a pointer it owns the source and deletes it. Skip is the base
// one (read and drop).
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GHexEncode : public GInStream {
public:
    GHexEncode(GInStream& inSource, bool inWriteEndMarker);
    GHexEncode(GInStream* inSource, bool inWriteEndMarker);
    ~GHexEncode() override;

    // An encoder over a clone of the source (owned), with the same held-back
    // digit, end state and marker flag; null when the source cannot clone.
    GInStream* CreateClone() const override;
    // Replaces the buffer by at most inMaxCount characters (plus the end
    // marker, which may make one more); the count delivered, -1 when nothing
    // is left. A count of 0 or below delivers nothing and changes nothing
    // (0 before the end, -1 after it).
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Resets the source and forgets the end state and a held-back digit.
    void Reset() override;

private:
    GInStream* fSource;
    bool fOwnsSource;
    char fHeldDigit;  // 0: none
    bool fEnded;
    bool fWriteEndMarker;
};
