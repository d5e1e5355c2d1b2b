// A Windows code page as a platform encoding: conversions through
// MultiByteToWideChar and WideCharToMultiByte, composition through
// FoldStringW. Describes itself as "WinPlatformEncoding_CodePage" followed by
// the code page in decimal ("WinPlatformEncoding_CodePage1252").
//
// Keeps no state after construction: any thread may convert at the same time.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "io/GPlatformEncoding.h"

class PWinPlatformEncoding : public GPlatformEncoding {
public:
    // The encoding of the given Windows code page.
    explicit PWinPlatformEncoding(int32_t inCodePage);

    using GEncoding::ConvertTo;

    // Bytes of the code page into machine-order UTF-16. Result 1 when every
    // byte sequence is valid in the code page; otherwise 4, the target then
    // holding the system's lenient conversion (invalid sequences replaced).
    // An empty source gives an empty target and 1.
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                      GBuffer& outTarget) const override;
    const GBuffer& GetASCIIDescription() const override;
    // Machine-order UTF-16 (an odd last byte ignored) into the code page.
    // Characters without bytes become the default character
    // (GEncoding::GetDefaultCharacter) and make the result 2; a failure of
    // the system conversion gives 4 and an empty target.
    int32_t ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const override;
    GBuffer& ComposeUnicode(GBuffer& ioText) const override;

    int32_t GetCodePage() const { return fCodePage; }
    // True when the byte is the first of a two-byte character of the code
    // page (IsDBCSLeadByteEx); false for every byte of a single-byte one.
    bool IsLeadByte(unsigned char inByte) const;

protected:
    // Ends only through the last Release.
    ~PWinPlatformEncoding() override;

private:
    int32_t fCodePage;
    GBuffer fDescription;
};

// The Shift-JIS encoding (code page 932) under the description
// "ShiftJISEncoding". The platform encoding factory does not make it: its
// Shift-JIS encoding is a PWinPlatformEncoding of code page 932.
class PWinShiftJISEncoding : public PWinPlatformEncoding {
public:
    PWinShiftJISEncoding();

    // "ShiftJISEncoding".
    const GBuffer& GetASCIIDescription() const override;

protected:
    ~PWinShiftJISEncoding() override;

private:
    static const GBuffer sShiftJISDescription;
};
