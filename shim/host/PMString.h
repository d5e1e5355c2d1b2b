// PMString: the host's text, UTF-16 units, with a translatable flag.
// kNullString is the empty text the host takes for "no text".
#pragma once

#include <string>

#include "shim/host/HostTypes.h"

class IPMStream;

class PMString {
public:
    PMString() = default;
    // The bytes in the platform's 8-bit form: each byte becomes one unit.
    PMString(const char* inBytes);  // implicit, as the SDK's
    PMString(const char* inBytes, int32_t inLength);
    // UTF-16 units as they stand.
    explicit PMString(const std::u16string& inUnits) : fUnits(inUnits) {}

    // Replaces the text by the stream's bytes read in the given encoding
    // (kEncodingUTF8; any other value reads bytes as 8-bit units). No stream
    // leaves the text as it is. With
    // inToEnd the stream is read to its end, otherwise up to the first NUL.
    void ReadPlatformWriteUnicode(IPMStream* inStream, int32_t inEncoding, bool16 inToEnd);

    void SetTranslatable(bool16 inTranslatable) { fTranslatable = inTranslatable; }
    bool16 GetTranslatable() const { return fTranslatable; }

    int32_t CharCount() const { return static_cast<int32_t>(fUnits.size()); }
    bool IsEmpty() const { return fUnits.empty(); }
    // The UTF-16 units, terminated; the count without the terminator.
    const char16_t* GrabUTF16Buffer(int32_t* outLength) const;
    const std::u16string& Units() const { return fUnits; }
    std::string GetUTF8String() const;

    bool operator==(const PMString& inOther) const { return fUnits == inOther.fUnits; }
    bool operator!=(const PMString& inOther) const { return fUnits != inOther.fUnits; }

private:
    std::u16string fUnits;
    bool16 fTranslatable = kTrue;  // the host translates texts unless told not to
};

extern const PMString kNullString;

// The UTF-8 form of UTF-16 units; unpaired surrogates become U+FFFD.
std::string PMStringUTF8(const std::u16string& inUnits);
// UTF-16 units of UTF-8 bytes; malformed sequences become U+FFFD. Surrogates
// written as three-byte sequences each (CESU-8) are taken as they stand.
std::u16string PMStringUTF16(const std::string& inBytes);
