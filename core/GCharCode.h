// One character code of an encoding: a run of 0 to 255 bytes read as a
// big-endian number, most significant byte first. A 16-bit value is kept as
// two bytes, high byte first (U+00E9 is the bytes 00 E9), although the machine
// is little-endian; SetUnicode and GetUnicode convert to and from machine-order
// UTF-16 explicitly.
//
// Codes of up to cMaxInternalCharCodeLength bytes live inside the object;
// longer codes own a block of exactly their length from GAllocator and give it
// back with that size. Copying copies the bytes.
#pragma once

#include <cstdint>

class GBuffer;

class GCharCode {
public:
    // The longest code kept inside the object without allocation.
    static constexpr int32_t cMaxInternalCharCodeLength = 7;

    GCharCode();
    GCharCode(const GCharCode& inOther);
    // A one-byte code.
    explicit GCharCode(unsigned char inByte);
    // A two-byte code, high byte first.
    explicit GCharCode(uint16_t inValue);
    // The low inLength bytes of the value (see Set); an invalid length gives
    // an empty code.
    GCharCode(uint32_t inValue, int32_t inLength);
    GCharCode(const unsigned char* inBytes, int32_t inLength);
    explicit GCharCode(const GBuffer& inBytes);
    ~GCharCode();

    GCharCode& operator=(const GCharCode& inOther);

    void Set(unsigned char inByte);
    void Set(uint16_t inValue);
    // Length 0 empties the code; 1 to 4 keeps the low inLength bytes of the
    // value, most significant first; any other length leaves the code as it is.
    void Set(uint32_t inValue, int32_t inLength);
    // Set with the fewest bytes that hold the value (0 gives the one byte 00).
    void SetWithMinLength(uint32_t inValue);
    // Copies inLength bytes; a length <= 0 or above 255 (or no bytes) gives an
    // empty code.
    void Set(const unsigned char* inBytes, int32_t inLength);
    void Set(const GBuffer& inBytes);
    // The buffer holds machine-order UTF-16; its units are stored big-endian.
    void SetUnicode(const GBuffer& inText);

    // Frees allocated bytes and leaves an empty code.
    void Clear();

    int32_t GetLength() const { return fLength; }
    const unsigned char* Get() const;
    // The buffer is set to the code's bytes.
    void Get(GBuffer& outBytes) const;
    // The buffer is set to the code's bytes with every 2-byte unit turned into
    // machine order.
    void GetUnicode(GBuffer& outText) const;

    // The bytes as an unsigned big-endian number for lengths 1 to 4; 0 for an
    // empty code and for codes longer than 4 bytes.
    operator uint32_t() const;
    // Own value minus the other's value, wrapping at 32 bits.
    int32_t operator-(const GCharCode& inOther) const;
    // Adds to the value keeping the length; the sum wraps within the length's
    // bytes. Codes of length 0 or longer than 4 bytes do not change.
    GCharCode& operator+=(uint32_t inAddend);

private:
    bool IsAllocated() const { return fLength > cMaxInternalCharCodeLength; }
    unsigned char* GetStorage();
    void ReleaseStorage();

    uint8_t fLength;
    // The code bytes themselves up to 7 bytes; beyond, in the same place, the
    // pointer to the allocated bytes. Pointers are 8 bytes here, so the union
    // takes 8 bytes (and the object 16 with alignment) while codes are still
    // kept inline only up to 7 bytes.
    union {
        unsigned char fInline[cMaxInternalCharCodeLength];
        unsigned char* fAllocated;
    } fStorage;
};

// Equal when both are empty, or when lengths and all bytes are equal.
bool operator==(const GCharCode& inLeft, const GCharCode& inRight);
bool operator!=(const GCharCode& inLeft, const GCharCode& inRight);
// A shorter code is less than a longer one; codes of one length compare their
// bytes as unsigned numbers from the first, which is their numeric order.
bool operator<(const GCharCode& inLeft, const GCharCode& inRight);
bool operator<=(const GCharCode& inLeft, const GCharCode& inRight);
bool operator>(const GCharCode& inLeft, const GCharCode& inRight);
bool operator>=(const GCharCode& inLeft, const GCharCode& inRight);
