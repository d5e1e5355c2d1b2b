// Functions over GBuffer, grouped as static members.
#pragma once

class GBuffer;

class GBufferSupport {
public:
    // Makes the bytes owned and swaps the two bytes of every pair. An odd last
    // byte is swapped with the terminator byte after it, so callers pass an
    // even length.
    static void SwapUnicodeBytes(GBuffer& ioText);
    // Turns machine-order 16-bit units into big-endian ones: on this
    // little-endian machine the bytes of every whole unit are swapped (the
    // bytes are made owned first).
    static void SwapBigEndian(GBuffer& ioText);
};
