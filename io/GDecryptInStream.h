// GDecryptInStream: an in-stream filter that undoes GEncryptOutStream's byte
// scramble on everything it reads from another stream: b = ((b' -
// cScrambleAddKey) mod 256) XOR cScrambleXorKey. The scramble protects no
// secret; it only keeps stored text from being readable at a glance.
//
// Built from a reference it borrows the source (the caller keeps it alive);
// built from a pointer it owns the source and deletes it. It cannot clone
// (CreateClone gives null), Reset does nothing (the source is not reset) and
// Skip is the base one (read and drop).
#pragma once

#include <cstdint>

#include "io/GInStream.h"

class GDecryptInStream : public GInStream {
public:
    explicit GDecryptInStream(GInStream& inSource);
    explicit GDecryptInStream(GInStream* inSource);
    ~GDecryptInStream() override;

    // Null: this filter is not cloned.
    GInStream* CreateClone() const override;
    // Reads from the source, unscrambles the bytes in place and returns the
    // source's result.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Nothing happens.
    void Reset() override;

private:
    GInStream* fSource;
    bool fOwnsSource;
};
