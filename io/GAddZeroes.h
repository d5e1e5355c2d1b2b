// GAddZeroes: an in-stream that delivers its source and then a number of
// zero digits (the character '0', byte 0x30).
//
// Built from a reference it borrows the source; built from a pointer it owns
// it (a null source delivers the digits alone). Skip is the base one (read
// and drop).
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GAddZeroes : public GInStream {
public:
    // inZeroes digits follow the source, inAlreadyAdded of them counting as
    // delivered (normally 0; never more than inZeroes).
    GAddZeroes(GInStream& inSource, int32_t inZeroes, int32_t inAlreadyAdded);
    GAddZeroes(GInStream* inSource, int32_t inZeroes, int32_t inAlreadyAdded);
    ~GAddZeroes() override;

    // The same counts over a clone of the source, which the clone owns; null
    // when the source cannot clone.
    GInStream* CreateClone() const override;
    // Up to inMaxCount bytes of the source; when it gave fewer, as many of the
    // digits still to add as fit. The total delivered, -1 when none.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // No digit counts as added any more, and the source is reset.
    void Reset() override;

private:
    bool fOwnsSource;
    GInStream* fSource;  // may be null
    int32_t fAdded;
    int32_t fZeroes;
};
