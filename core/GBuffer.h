// GBuffer: the framework's byte string.
//
// A length-counted run of bytes that is either owned (allocated from
// GAllocator and freed with its exact size) or borrowed (a pointer to static
// bytes that the buffer never writes or frees). Every operation that changes
// bytes first turns borrowed bytes into an owned copy. Owned storage always
// has room for two bytes after the data; the read accessors store two NULs
// there, so the bytes read as NUL-terminated 8-bit and 16-bit text. 16-bit
// text is held as pairs of bytes in machine (little-endian) order.
//
// A plain value type without locking: even const readers may write the
// terminators or make borrowed bytes owned, so concurrent readers of one
// buffer need the owner's lock.
//
// Positions and counts are in bytes unless a function says 16-bit units.
// Positions and counts outside the buffer are brought into it (clamped)
// rather than trusted; operator[], GetWordAt and SetWordAt do no checks.
#pragma once

#include <cstdint>
#include <cstring>

class GCharCode;

class GBuffer {
public:
    // The empty buffer: no data, length 0, capacity 0.
    static const GBuffer cEmptyBuffer;

    // A buffer holds no pointer into itself: containers may move it by
    // copying its bytes.
    static constexpr bool cBitwiseRelocatable = true;

    constexpr GBuffer() noexcept : fData(nullptr), fLength(0), fCapacity(0) {}
    GBuffer(const GBuffer& inOther);
    // Takes over the other buffer's bytes (owned or borrowed) as they are,
    // leaving it empty.
    GBuffer(GBuffer&& ioOther) noexcept;
    // Owned copy of the text without its NUL; a null pointer gives an empty
    // buffer.
    GBuffer(const char* inText);
    // Owned copy of exactly inLength bytes (NULs kept).
    GBuffer(const unsigned char* inBytes, int32_t inLength);
    // Decimal texts of numbers.
    explicit GBuffer(int32_t inValue);
    explicit GBuffer(uint32_t inValue);
    explicit GBuffer(int64_t inValue);
    explicit GBuffer(uint64_t inValue);
    // Fixed notation with at most 6 fraction digits (as Set(double)).
    explicit GBuffer(double inValue);
    // The value printed with the printf format held in inFormat.
    GBuffer(double inValue, const GBuffer& inFormat);
    ~GBuffer();

    GBuffer& operator=(const GBuffer& inOther);
    GBuffer& operator=(GBuffer&& ioOther) noexcept;
    GBuffer& operator=(const char* inText);

    // Owned copy of exactly inLength bytes.
    void Set(const unsigned char* inBytes, int32_t inLength);
    void Set(int32_t inValue);                          // "%d"
    void Set(uint32_t inValue);                         // "%u"
    void Set(int32_t inValue, int32_t inPrecision);     // "%.*d": at least inPrecision digits
    // Fixed notation, the fraction rounded to 6 digits (halves away from
    // zero); trailing fraction zeros and a bare point removed.
    void Set(double inValue);
    // The value printed with the printf format held in inFormat: text, "%%"
    // and at most one conversion of a double (flags "-+ #0", width,
    // precision, optional 'l', then one of "fFeEgGaA"). Any other conversion
    // throws GSimpleException 2450. An empty format gives an empty buffer.
    void Set(double inValue, const GBuffer& inFormat);
    // Up to 15 fraction digits; exponent form outside 0.001 <= |x| < 100000.
    void SetWithHighPrecision(double inValue);
    // Fixed notation with inDigits fraction digits (below 0 or above 16: 16).
    void SetWithPrecision(double inValue, int32_t inDigits);

    // Borrows a NUL-terminated static string (readable: its length + 1).
    void SetFromStatic(const char* inText);
    // Borrows inLength static bytes of which inCapacity are readable; -1
    // means inLength + 1 (a NUL-terminated string).
    void SetFromStatic(const char* inText, int32_t inLength, int32_t inCapacity = -1);

    int32_t GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    // Length 0; the storage stays.
    void Clear() { fLength = 0; }
    // Allocate(inLength), then the length is inLength (new bytes unspecified;
    // a negative length counts as 0).
    void SetLength(int32_t inLength);
    // Makes the buffer own room for inLength bytes plus the two terminators;
    // content and length stay. A negative inLength does nothing.
    void Allocate(int32_t inLength);
    // Owned storage size less the two terminator bytes; 0 without owned
    // storage.
    int32_t GetAllocatedLength() const;

    // The bytes followed by NUL (owned: two NULs); a static empty text when
    // the buffer has no data.
    const unsigned char* GetPtr() const;
    operator const char*() const { return reinterpret_cast<const char*>(GetPtr()); }
    operator const unsigned char*() const { return GetPtr(); }
    operator const unsigned short*() const { return reinterpret_cast<const unsigned short*>(GetPtr()); }
    // The owned, writable bytes followed by two NULs; null without data.
    unsigned char* GetWritePtr();
    // The data pointer as it is: may be null, not terminated.
    const unsigned char* GetRawData() const { return fData; }

    // Direct access to stored bytes, without checks. The writable forms first
    // make borrowed bytes owned.
    unsigned char operator[](int32_t inIndex) const { return fData[inIndex]; }
    unsigned char& operator[](int32_t inIndex);
    // 16-bit unit inIndex, in machine order.
    unsigned short GetWordAt(int32_t inIndex) const;
    void SetWordAt(int32_t inIndex, unsigned short inValue);

    void Swap(GBuffer& ioOther) noexcept;

    // Editing.
    void AppendByteArray(const unsigned char* inBytes, int32_t inCount);
    GBuffer& operator+=(const GBuffer& inOther);
    GBuffer& operator+=(const char* inText);
    // Appends the character code's bytes (defined with GCharCode).
    GBuffer& operator+=(const GCharCode& inCode);
    // One byte or one 16-bit unit (machine order); owned storage with room
    // takes it in place, everything else goes through the growth rule. One
    // comparison tests both: with the owned bit added to the length, only an
    // owned capacity can be large enough.
    GBuffer& operator+=(unsigned char inByte)
    {
        const int32_t length = fLength;
        if (int64_t(length) + 3 + cOwnedBit <= int64_t(fCapacity)) {
            unsigned char* data = fData;
            fLength = length + 1;
            data[length] = inByte;
            return *this;
        }
        return AppendByteGrowing(inByte);
    }
    GBuffer& operator+=(unsigned short inUnit)
    {
        const int32_t length = fLength;
        if (int64_t(length) + 4 + cOwnedBit <= int64_t(fCapacity)) {
            unsigned char* data = fData;
            fLength = length + 2;
            std::memcpy(data + length, &inUnit, sizeof inUnit);
            return *this;
        }
        return AppendUnitGrowing(inUnit);
    }
    void ReplaceByteArray(int32_t inPosition, int32_t inCount, const unsigned char* inBytes, int32_t inNewCount);
    void Replace(int32_t inPosition, int32_t inCount, const GBuffer& inBytes);
    void Remove(int32_t inPosition, int32_t inCount);
    // From inStart, replaces every occurrence of inPattern by inReplacement
    // and searches on after the inserted replacement. True when anything was
    // replaced; an empty pattern replaces nothing.
    bool FindAndReplace(int32_t inStart, const GBuffer& inPattern, const GBuffer& inReplacement);
    bool FindAndReplace(int32_t inStart, unsigned char inFrom, unsigned char inTo);

    // Search: positions, or -1 when absent. The 16-bit forms count in units
    // (length / 2 of them).
    int32_t FindFirstOccurrence(unsigned char inValue, int32_t inStart = 0) const;
    int32_t FindFirstOccurrence(unsigned short inValue, int32_t inStart = 0) const;
    int32_t FindFirstOccurrence(const unsigned char* inSet, int32_t inCount, int32_t inStart = 0) const;
    int32_t FindFirstOccurrence(const unsigned short* inSet, int32_t inCount, int32_t inStart = 0) const;
    int32_t FindFirstNonOccurrence(const unsigned char* inSet, int32_t inCount, int32_t inStart = 0) const;
    int32_t FindFirstNonOccurrence(const unsigned short* inSet, int32_t inCount, int32_t inStart = 0) const;
    int32_t FindLastOccurrence(unsigned char inValue, int32_t inEnd) const;
    int32_t FindLastOccurrence(unsigned short inValue, int32_t inEnd) const;
    // First position at or after inStart where inPattern begins; with
    // inUnits the start, the match and the result are in 16-bit units. An
    // empty pattern gives 0; an empty buffer -1.
    int32_t FindSubBuffer(const GBuffer& inPattern, int32_t inStart = 0, bool inUnits = false) const;
    // Owned copy of inCount bytes from inPosition; -1 or a count beyond the
    // end means up to the end; a position beyond the end gives an empty
    // result (the output form then only sets the output's length to 0).
    GBuffer GetSubBuffer(int32_t inPosition, int32_t inCount) const;
    void GetSubBuffer(GBuffer& outBuffer, int32_t inPosition, int32_t inCount) const;

    // Comparison: bytes as unsigned values; a common prefix makes the
    // shorter buffer the smaller.
    bool operator==(const GBuffer& inOther) const
    {
        return fLength == inOther.fLength
               && (fLength == 0 || std::memcmp(fData, inOther.fData, static_cast<size_t>(fLength)) == 0);
    }
    bool operator!=(const GBuffer& inOther) const { return !(*this == inOther); }
    bool operator<(const GBuffer& inOther) const;
    bool operator>(const GBuffer& inOther) const { return inOther < *this; }
    bool operator<=(const GBuffer& inOther) const { return !(*this > inOther); }
    bool operator>=(const GBuffer& inOther) const { return !(*this < inOther); }

    // MurmurHash2 of the bytes with seed 0. Inline: dictionaries with buffer
    // keys hash every key they look up.
    uint32_t GetHash() const
    {
        const uint32_t cMultiplier = 0x5bd1e995u;
        int32_t remaining = fLength;
        uint32_t hash = static_cast<uint32_t>(fLength);  // seed 0 XOR the length
        const unsigned char* bytes = fData;
        for (; remaining >= 4; bytes += 4, remaining -= 4) {
            uint32_t block = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
                             | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
            block *= cMultiplier;
            block ^= block >> 24;
            block *= cMultiplier;
            hash = (hash * cMultiplier) ^ block;
        }
        switch (remaining) {
        case 3:
            hash ^= static_cast<uint32_t>(bytes[2]) << 16;
            [[fallthrough]];
        case 2:
            hash ^= static_cast<uint32_t>(bytes[1]) << 8;
            [[fallthrough]];
        case 1:
            hash ^= static_cast<uint32_t>(bytes[0]);
            hash *= cMultiplier;
            break;
        default:
            break;
        }
        hash ^= hash >> 13;
        hash *= cMultiplier;
        hash ^= hash >> 15;
        return hash;
    }

    // Number readers.
    int32_t GetInt32() const;    // as the C library's atol with 32-bit long
    int64_t GetInt64() const;    // white space, one sign, digits; wraps modulo 2^64
    uint32_t GetUInt32() const;  // GetInt64 truncated to 32 bits
    double GetReal() const;      // a leading real number; 0.0 when there is none

private:
    bool GetAllocated() const { return (fCapacity & cOwnedBit) != 0; }
    void SetAllocated(bool inOwned);
    int32_t GetArraySize() const { return static_cast<int32_t>(fCapacity & cSizeMask); }
    void SetArraySize(int32_t inSize);

    // Borrows inBytes when inLength is positive and inBytes not null (owned
    // storage is freed first); otherwise only sets the length to 0.
    void TakeByteArray(const unsigned char* inBytes, int32_t inLength, int32_t inCapacity);
    // Owned copy of inLength bytes, reusing owned storage that is big enough,
    // else allocating exactly inLength + 2; copies the source's terminators
    // along when inSourceCapacity says it has them. The source may lie in the
    // buffer's own storage.
    void CopyByteArray(const unsigned char* inBytes, int32_t inLength, int32_t inSourceCapacity);

    // The single-byte and single-unit appends when the bytes are borrowed or
    // the storage is full.
    GBuffer& AppendByteGrowing(unsigned char inByte);
    GBuffer& AppendUnitGrowing(unsigned short inUnit);
    // Makes borrowed bytes owned (borrowed bytes of length 0 are dropped).
    void MakeOwned() const;
    // Frees owned storage (the fields are left to the caller).
    void ReleaseStorage() const noexcept;
    // Replaces the content by printf output, growing beyond the 1024-byte
    // work area when the text needs it.
    void SetFormatted(const char* inFormat, ...);
    // The real texts behind the double setters (Karma generators; the
    // high-precision text from the exact digits).
    enum class RealStyle { cFixed, cHighPrecision };
    void SetReal(double inValue, RealStyle inStyle, int32_t inDigits);
    // Removes trailing fraction zeros and then a bare point when the text
    // has a point and no exponent.
    void StripFractionZeros();

    enum : uint32_t { cOwnedBit = 0x80000000u, cSizeMask = 0x7FFFFFFFu };

    // Const readers write the terminators and may make borrowed bytes owned.
    mutable unsigned char* fData;  // null for a buffer that never held bytes
    mutable int32_t fLength;       // bytes in use
    mutable uint32_t fCapacity;    // bit 31 owned; bits 0-30 allocation size (owned) or readable bytes (borrowed)
};

// A copy of the first buffer with the second appended.
GBuffer operator+(const GBuffer& inFirst, const GBuffer& inSecond);
