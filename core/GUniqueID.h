// GUniqueID: a generator of 16-byte time-based unique identifiers in the
// version-1 layout of RFC 4122, and their text form of 32 lower-case
// hexadecimal digits.
//
// Layout of an identifier (timestamp = 100-ns intervals since 15 October
// 1582, from the system clock):
//   bytes 0-3   timestamp bits 0-31, most significant byte first
//   bytes 4-5   timestamp bits 32-47, most significant byte first
//   bytes 6-7   timestamp bits 48-63, most significant byte first, the high
//               four bits of byte 6 replaced by 0001 (version 1)
//   bytes 8-9   the clock sequence, most significant byte first, with the top
//               bit of byte 8 set
//   bytes 10-15 the node
// The node is the hardware address of the first Ethernet or wireless
// adapter, or six random bytes when there is none; the top bit of its first
// byte is always set. Random numbers come from the C library generator, which
// the first generator of a process seeds (GRandom::InitPerProcess), so the
// random parts of different processes differ. The clock sequence starts at a
// random value and steps on whenever the clock has not moved on since the
// last identifier, so one generator never repeats an identifier.
//
// Not locked: a generator is for one thread at a time. It is not copyable,
// since two copies would make the same identifiers.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GNonCopyable.h"

class GUniqueID : private GNonCopyable {
public:
    // Chooses the node and the random start of the clock sequence.
    GUniqueID();
    ~GUniqueID();

    // Makes a new identifier: outID is emptied and gets exactly 16 bytes.
    void GetBin(GBuffer& outID);
    // Makes a new identifier and writes it as 32 lower-case hexadecimal
    // digits, two per byte in byte order, without separators.
    void GetHex(GBuffer& outHex);

    enum : int32_t { cBinLength = 16, cHexLength = 32, cNodeLength = 6 };

private:
    GBuffer fNode;            // 6 bytes
    uint32_t fClockSequence;  // only the low 16 bits are used
    uint64_t fLastTime;       // timestamp of the last identifier; 0 before the first
};
