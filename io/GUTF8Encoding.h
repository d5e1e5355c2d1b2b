// The UTF-8 encoding: the form in which text crosses to Qt, to the printer
// processor and into preference keys and job payloads.
//
// It converts only to and from UTF-16; every other pairing goes through the
// base's route over UTF-16. Reading accepts one-, two- and three-byte
// sequences (overlong forms and encoded surrogates included, giving their
// value) and the four-byte sequences of the characters U+10000 to U+10FFFF,
// which become surrogate pairs. Writing turns each UTF-16 unit into one
// sequence of one to three bytes, so a character beyond U+FFFF is written as
// two three-byte sequences, one per surrogate: the form the printer-processor
// peer reads. No byte-order mark is read or written.
//
// Stateless: any thread may convert at the same time.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"

class GUTF8Encoding : public GEncoding {
public:
    GUTF8Encoding() = default;

    // The installed singleton; null before start-up and after shut-down.
    static GUTF8Encoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GUTF8Encoding* inEncoding);

    // Keeps the base's typed conversions visible beside the override below.
    using GEncoding::ConvertTo;

    // Text of the source encoding into UTF-8: the source encoding converts
    // it to UTF-16, and only when that did not fail are the units written as
    // UTF-8. Returns the first step's result; after a failure (4) the target
    // is empty. A null source encoding gives 4.
    int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                        GBuffer& outTarget) const override;
    // UTF-8 into machine-order UTF-16. A zero byte becomes U+0000 and makes
    // the result 2; the first invalid or truncated sequence ends the
    // conversion with result 4, the target holding the units decoded before.
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                      GBuffer& outTarget) const override;
    // The Unicode encoding's glyph name of the character whose UTF-8 bytes
    // the code holds; false and an empty name when the bytes are not exactly
    // one cleanly decoded character with a name.
    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override;
    // The UTF-8 bytes of the glyph name's character; an empty code when the
    // Unicode encoding does not know the name.
    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override;
    // "UTF-8Encoding".
    const GBuffer& GetASCIIDescription() const override;

    static GSharedObject<GUTF8Encoding> sUTF8Encoding;
    static const GBuffer sASCIIDescription;

private:
    // Ends only through the last Release.
    ~GUTF8Encoding() override = default;
};
