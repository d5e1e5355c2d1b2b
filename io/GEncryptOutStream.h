// GEncryptOutStream: an out-stream filter that scrambles every byte before
// writing it to another stream: b' = ((b XOR cScrambleXorKey) +
// cScrambleAddKey) mod 256 (the constants of GStringSupport). The transform
// is fixed, keyless and byte for byte: it keeps stored text from being
// readable at a glance and protects no secret. GDecryptInStream undoes it.
//
// Built from a reference it borrows the target (the caller keeps it alive);
// built from a pointer it owns the target and deletes it. Skip, Reset and
// Flush keep the defaults: Flush does not reach the target.
#pragma once

#include <cstdint>

#include "io/GOutStream.h"

class GEncryptOutStream : public GOutStream {
public:
    explicit GEncryptOutStream(GOutStream& inTarget);
    explicit GEncryptOutStream(GOutStream* inTarget);
    ~GEncryptOutStream() override;

    // Writes a scrambled copy of the bytes (the caller's buffer stays as it
    // is) and returns the target's result.
    int32_t Write(const GBuffer& inData) override;

    // The transform of one byte and its inverse.
    static unsigned char ScrambleByte(unsigned char inByte);
    static unsigned char UnscrambleByte(unsigned char inByte);

private:
    GOutStream* fTarget;
    bool fOwnsTarget;
};
