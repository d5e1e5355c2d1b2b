// GMD4Digester: the MD4 message digest of RFC 1320.
//
//     GMD4Digester digester;
//     digester.Update(bytes, count);   // as often as needed
//     unsigned char digest[16];
//     digester.Finalize(digest);
//
// Finalize pads the message in the digester itself and does not reset it: a
// new digest needs a new (or newly assigned) digester. Copies digest on
// independently. For one thread at a time.
#pragma once

#include <cstdint>

class GBuffer;
class GInStream;

class GMD4Digester {
public:
    // The RFC 1320 initial state, message length 0.
    GMD4Digester();

    // Adds bytes to the message.
    void Update(const unsigned char* inBytes, uint32_t inLength);
    void Update(const GBuffer& inBytes);
    // Reads the stream to its end in pieces of at most 1 MiB (0x100000
    // bytes) and adds each piece; stops at the first read that delivers
    // nothing. The stream's exceptions pass on.
    void Update(GInStream& inStream);

    // Pads the message, appends its length and writes the 16-byte digest.
    void Finalize(unsigned char* const outDigest);

    // Shift amounts of the three rounds.
    static constexpr uint32_t cS11 = 3;
    static constexpr uint32_t cS12 = 7;
    static constexpr uint32_t cS13 = 11;
    static constexpr uint32_t cS14 = 19;
    static constexpr uint32_t cS21 = 3;
    static constexpr uint32_t cS22 = 5;
    static constexpr uint32_t cS23 = 9;
    static constexpr uint32_t cS24 = 13;
    static constexpr uint32_t cS31 = 3;
    static constexpr uint32_t cS32 = 9;
    static constexpr uint32_t cS33 = 11;
    static constexpr uint32_t cS34 = 15;

    // The padding: 0x80, then 63 zero bytes.
    static const unsigned char cPADDING[64];

    // The largest piece Update(GInStream&) reads at once (1 MiB).
    static constexpr int32_t cStreamPieceSize = 0x100000;

private:
    // Digests inCount consecutive 64-byte blocks into the state. The step
    // functions are inline in the implementation file and read the blocks'
    // words in place.
    static void Transform(uint32_t ioState[4], const unsigned char* inBlocks, uint32_t inCount);
    // Words to little-endian bytes; inLength counts bytes (a multiple of 4).
    static void Encode(unsigned char* outBytes, const uint32_t* inWords, uint32_t inLength);

    uint32_t fState[4];      // A, B, C, D
    uint32_t fCount[2];      // message length in bits modulo 2^64, low word first
    unsigned char fBuffer[64];  // the bytes of the block not yet complete
};
