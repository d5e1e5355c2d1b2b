// The MD4 message digest, as RFC 1320 defines it.
#include "core/GMD4Digester.h"

#include <cstring>

#include "core/GBuffer.h"
#include "io/GInStream.h"

namespace {
namespace GMD4DigesterPrivate {

// Word inIndex of a block, read as little-endian bytes (compilers turn the
// expression into one load on little-endian machines).
inline uint32_t Word(const unsigned char* inBlock, int inIndex)
{
    const unsigned char* bytes = inBlock + 4 * inIndex;
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

inline uint32_t RotateLeft(uint32_t inX, uint32_t inCount)
{
    return (inX << inCount) | (inX >> (32 - inCount));
}

// The three rounds' steps: a = (a + f(b, c, d) + x + k) <<< s. The sums are
// grouped so that only f's last operations and one addition wait for b, the
// value the step before computed.
inline void FF(uint32_t& ioA, uint32_t inB, uint32_t inC, uint32_t inD, uint32_t inX, uint32_t inShift)
{
    // f = (b & c) | (~b & d), as d ^ (b & (c ^ d)).
    ioA = RotateLeft((ioA + inX) + (inD ^ (inB & (inC ^ inD))), inShift);
}

inline void GG(uint32_t& ioA, uint32_t inB, uint32_t inC, uint32_t inD, uint32_t inX, uint32_t inShift)
{
    // g = (b & c) | (b & d) | (c & d), the majority, as (b & (c | d)) | (c & d).
    ioA = RotateLeft((ioA + inX + 0x5A827999u) + ((inB & (inC | inD)) | (inC & inD)), inShift);
}

inline void HH(uint32_t& ioA, uint32_t inB, uint32_t inC, uint32_t inD, uint32_t inX, uint32_t inShift)
{
    // h = b ^ c ^ d.
    ioA = RotateLeft((ioA + inX + 0x6ED9EBA1u) + (inB ^ (inC ^ inD)), inShift);
}

}  // namespace GMD4DigesterPrivate
}  // namespace

const unsigned char GMD4Digester::cPADDING[64] = {0x80};

GMD4Digester::GMD4Digester() : fState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, fCount{0, 0}, fBuffer{} {}

void GMD4Digester::Update(const unsigned char* inBytes, uint32_t inLength)
{
    if (inLength == 0)
        return;
    // Bytes already waiting in the block buffer.
    uint32_t index = (fCount[0] >> 3) & 0x3F;

    // The length in bits, modulo 2^64.
    const uint32_t bitsLow = inLength << 3;
    fCount[0] += bitsLow;
    if (fCount[0] < bitsLow)
        ++fCount[1];
    fCount[1] += inLength >> 29;

    // A block begun earlier is completed in the block buffer; whole blocks
    // are digested where they lie; the rest waits in the block buffer.
    uint32_t i = 0;
    if (index > 0) {
        const uint32_t partLength = 64 - index;
        if (inLength < partLength) {
            std::memcpy(fBuffer + index, inBytes, inLength);
            return;
        }
        std::memcpy(fBuffer + index, inBytes, partLength);
        Transform(fState, fBuffer, 1);
        i = partLength;
    }
    const uint32_t blocks = (inLength - i) / 64;
    if (blocks > 0)
        Transform(fState, inBytes + i, blocks);
    i += blocks * 64;
    std::memcpy(fBuffer, inBytes + i, inLength - i);
}

void GMD4Digester::Update(const GBuffer& inBytes)
{
    if (inBytes.GetLength() > 0)
        Update(inBytes.GetPtr(), static_cast<uint32_t>(inBytes.GetLength()));
}

void GMD4Digester::Update(GInStream& inStream)
{
    GBuffer piece;
    while (inStream.Read(piece, cStreamPieceSize) > 0)
        Update(piece);
}

void GMD4Digester::Finalize(unsigned char* const outDigest)
{
    // The length is taken before the padding changes it.
    unsigned char bits[8];
    Encode(bits, fCount, 8);

    // Pad to 56 bytes modulo 64, then append the length.
    const uint32_t index = (fCount[0] >> 3) & 0x3F;
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    Update(cPADDING, padLength);
    Update(bits, 8);

    Encode(outDigest, fState, 16);
}

void GMD4Digester::Transform(uint32_t ioState[4], const unsigned char* inBlocks, uint32_t inCount)
{
    using namespace GMD4DigesterPrivate;
    // The state stays in locals from block to block.
    uint32_t stateA = ioState[0];
    uint32_t stateB = ioState[1];
    uint32_t stateC = ioState[2];
    uint32_t stateD = ioState[3];
    for (const unsigned char* x = inBlocks; inCount > 0; --inCount, x += 64) {
        uint32_t a = stateA;
        uint32_t b = stateB;
        uint32_t c = stateC;
        uint32_t d = stateD;

        // Round 1
        FF(a, b, c, d, Word(x, 0), cS11);
        FF(d, a, b, c, Word(x, 1), cS12);
        FF(c, d, a, b, Word(x, 2), cS13);
        FF(b, c, d, a, Word(x, 3), cS14);
        FF(a, b, c, d, Word(x, 4), cS11);
        FF(d, a, b, c, Word(x, 5), cS12);
        FF(c, d, a, b, Word(x, 6), cS13);
        FF(b, c, d, a, Word(x, 7), cS14);
        FF(a, b, c, d, Word(x, 8), cS11);
        FF(d, a, b, c, Word(x, 9), cS12);
        FF(c, d, a, b, Word(x, 10), cS13);
        FF(b, c, d, a, Word(x, 11), cS14);
        FF(a, b, c, d, Word(x, 12), cS11);
        FF(d, a, b, c, Word(x, 13), cS12);
        FF(c, d, a, b, Word(x, 14), cS13);
        FF(b, c, d, a, Word(x, 15), cS14);

        // Round 2
        GG(a, b, c, d, Word(x, 0), cS21);
        GG(d, a, b, c, Word(x, 4), cS22);
        GG(c, d, a, b, Word(x, 8), cS23);
        GG(b, c, d, a, Word(x, 12), cS24);
        GG(a, b, c, d, Word(x, 1), cS21);
        GG(d, a, b, c, Word(x, 5), cS22);
        GG(c, d, a, b, Word(x, 9), cS23);
        GG(b, c, d, a, Word(x, 13), cS24);
        GG(a, b, c, d, Word(x, 2), cS21);
        GG(d, a, b, c, Word(x, 6), cS22);
        GG(c, d, a, b, Word(x, 10), cS23);
        GG(b, c, d, a, Word(x, 14), cS24);
        GG(a, b, c, d, Word(x, 3), cS21);
        GG(d, a, b, c, Word(x, 7), cS22);
        GG(c, d, a, b, Word(x, 11), cS23);
        GG(b, c, d, a, Word(x, 15), cS24);

        // Round 3
        HH(a, b, c, d, Word(x, 0), cS31);
        HH(d, a, b, c, Word(x, 8), cS32);
        HH(c, d, a, b, Word(x, 4), cS33);
        HH(b, c, d, a, Word(x, 12), cS34);
        HH(a, b, c, d, Word(x, 2), cS31);
        HH(d, a, b, c, Word(x, 10), cS32);
        HH(c, d, a, b, Word(x, 6), cS33);
        HH(b, c, d, a, Word(x, 14), cS34);
        HH(a, b, c, d, Word(x, 1), cS31);
        HH(d, a, b, c, Word(x, 9), cS32);
        HH(c, d, a, b, Word(x, 5), cS33);
        HH(b, c, d, a, Word(x, 13), cS34);
        HH(a, b, c, d, Word(x, 3), cS31);
        HH(d, a, b, c, Word(x, 11), cS32);
        HH(c, d, a, b, Word(x, 7), cS33);
        HH(b, c, d, a, Word(x, 15), cS34);

        stateA += a;
        stateB += b;
        stateC += c;
        stateD += d;
    }
    ioState[0] = stateA;
    ioState[1] = stateB;
    ioState[2] = stateC;
    ioState[3] = stateD;
}

void GMD4Digester::Encode(unsigned char* outBytes, const uint32_t* inWords, uint32_t inLength)
{
    for (uint32_t i = 0, j = 0; j < inLength; ++i, j += 4) {
        outBytes[j] = static_cast<unsigned char>(inWords[i] & 0xFF);
        outBytes[j + 1] = static_cast<unsigned char>((inWords[i] >> 8) & 0xFF);
        outBytes[j + 2] = static_cast<unsigned char>((inWords[i] >> 16) & 0xFF);
        outBytes[j + 3] = static_cast<unsigned char>((inWords[i] >> 24) & 0xFF);
    }
}
