// An inclusive range of character codes of one length, as the code-space
// ranges of multi-byte font encodings use: every code of that length from the
// low code to the high code. Low <= high is the caller's duty.
//
// Ranges of codes up to cMaxInternalCharCodeLength bytes keep both codes
// inside the object (low code first); longer ones own a block of exactly
// 2 x length bytes from GAllocator and give it back with that size.
//
// A range cannot hold two codes of different lengths: the setters that take
// both codes give an empty range when their lengths differ, and SetLow or
// SetHigh with a code of another length than the range's gives the range that
// length, the other code then being zero bytes until it is set.
#pragma once

#include <cstdint>

class GBuffer;
class GCharCode;

class GCharCodeRange {
public:
    // The longest codes kept inside the object without allocation.
    static constexpr int32_t cMaxInternalCharCodeLength = 3;

    GCharCodeRange();
    GCharCodeRange(const GCharCodeRange& inOther);
    GCharCodeRange(const GCharCode& inLow, const GCharCode& inHigh);
    GCharCodeRange(const GBuffer& inLow, const GBuffer& inHigh);
    // Low and high values with a length of 1 to 4 (see Set); any other
    // length gives an empty range.
    GCharCodeRange(uint32_t inLow, uint32_t inHigh, int32_t inLength);
    GCharCodeRange(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength);
    ~GCharCodeRange();

    GCharCodeRange& operator=(const GCharCodeRange& inOther);

    // The length is the low code's; a high code of another length gives an
    // empty range.
    void Set(const GCharCode& inLow, const GCharCode& inHigh);
    void Set(const GBuffer& inLow, const GBuffer& inHigh);
    // Length 1 to 4: the low inLength bytes of each value, most significant
    // first. Length 0 empties the range; any other length leaves it as it is.
    void Set(uint32_t inLow, uint32_t inHigh, int32_t inLength);
    // inLength bytes at each pointer; a length <= 0 or above 255 (or missing
    // bytes) gives an empty range.
    void Set(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength);

    void SetLow(const GCharCode& inLow);
    void SetLow(const GBuffer& inLow);
    void SetLow(const unsigned char* inLow, int32_t inLength);
    void SetHigh(const GCharCode& inHigh);
    void SetHigh(const GBuffer& inHigh);
    void SetHigh(const unsigned char* inHigh, int32_t inLength);

    void GetLow(GCharCode& outLow) const;
    void GetHigh(GCharCode& outHigh) const;
    const unsigned char* GetLow() const;
    const unsigned char* GetHigh() const;

    int32_t GetLength() const { return fLength; }
    // value(high) - value(low) + 1 for lengths 1 to 4 (32-bit, wrapping); 0
    // for an empty range and for longer codes. A high below the low gives 0
    // or a negative number.
    int32_t GetCount() const;

private:
    bool IsAllocated() const { return fLength > cMaxInternalCharCodeLength; }
    const unsigned char* GetStorage() const;
    unsigned char* GetStorage();
    // Replaces the storage by a new one of inLength codes holding inLow and
    // inHigh (a null pointer leaves that code zero). The sources may lie in
    // the old storage.
    void Assign(const unsigned char* inLow, const unsigned char* inHigh, int32_t inLength);
    // Writes one code (inOffset 0: low, 1: high), reshaping the range when the
    // length differs.
    void SetOne(const unsigned char* inBytes, int32_t inLength, int32_t inOffset);
    void MakeEmpty();
    void ReleaseStorage();

    uint8_t fLength;
    // The low code's bytes followed by the high code's up to 3-byte codes;
    // beyond, in the same place, the pointer to the allocated bytes. Pointers
    // are 8 bytes here, so the union takes 8 bytes (and the object 16 with
    // alignment) while codes are still kept inline only up to 3 bytes.
    union {
        unsigned char fInline[7];
        unsigned char* fAllocated;
    } fStorage;
};

// Equal when both are empty, or when lengths and both codes' bytes are equal.
bool operator==(const GCharCodeRange& inLeft, const GCharCodeRange& inRight);
bool operator!=(const GCharCodeRange& inLeft, const GCharCodeRange& inRight);
