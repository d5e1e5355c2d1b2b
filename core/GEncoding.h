// Text encodings. Every encoding converts its bytes into UTF-16 (the hub,
// held by the Unicode encoding) and back, names its characters by glyph name
// and describes itself by an ASCII name. Conversions between two encodings go
// through UTF-16.
//
// Conversion results, the same for every converting operation, combined with
// bitwise or over several steps; callers test for exactly cLossless:
//   1 every character converted
//   2 at least one character had no representation and became the default character
//   4 the source is not valid in its encoding; the target holds what was
//     converted before the stop
//
// The second argument of the ConvertTo operations is only a type tag that
// selects the target type; the object passed is that type's singleton.
#pragma once

#include <cstdint>

#include "core/GRefCount.h"

class GBuffer;
class GCharCode;
class GASCIIEncoding;
class GCustomEncoding;
class GMacRomanEncoding;
class GPDFDocEncoding;
class GUnicodeEncoding;
class GWinAnsiEncoding;

class GEncoding : public GThreadSafeRefCount {
public:
    enum ConversionResult : int32_t {
        cLossless = 1,
        cReplaced = 2,
        cInvalidSource = 4,
    };

    // Converts source bytes in the given source encoding into this encoding.
    virtual int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                                GBuffer& outTarget) const = 0;
    // This encoding's bytes into the typed target, by default through UTF-16.
    virtual int32_t ConvertTo(const GBuffer& inSource, const GPDFDocEncoding* inTag,
                              GBuffer& outTarget) const;
    virtual int32_t ConvertTo(const GBuffer& inSource, const GCustomEncoding* inTag,
                              GBuffer& outTarget) const;
    virtual int32_t ConvertTo(const GBuffer& inSource, const GWinAnsiEncoding* inTag,
                              GBuffer& outTarget) const;
    virtual int32_t ConvertTo(const GBuffer& inSource, const GASCIIEncoding* inTag,
                              GBuffer& outTarget) const;
    virtual int32_t ConvertTo(const GBuffer& inSource, const GMacRomanEncoding* inTag,
                              GBuffer& outTarget) const;
    // This encoding's bytes into machine-order UTF-16.
    virtual int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                              GBuffer& outTarget) const = 0;
    // The glyph name (ASCII, such as "eacute") of a code of this encoding;
    // false and an empty name when there is none.
    virtual bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const = 0;
    // The code of this encoding for a glyph name; an empty code when none.
    virtual void GetCharCode(const GBuffer& inName, GCharCode& outCode) const = 0;
    virtual const GBuffer& GetASCIIDescription() const = 0;
    // True when the description equals the given bytes (case-sensitive).
    virtual bool IsOfType(const GBuffer& inDescription) const;
    virtual void Normalize(GBuffer& ioText) const;
    // Byte length of zero-terminated text in this encoding.
    virtual int32_t GetLength(const unsigned char* inText) const;

    // The byte (or, sign-extended, the unit) written for every character a
    // conversion cannot represent; the at sign at load.
    static void SetDefaultCharacter(char inCharacter);
    static char GetDefaultCharacter();

protected:
    GEncoding() = default;
    ~GEncoding() override = default;

    static char sDefaultCharacter;

private:
    template <class Target>
    int32_t ConvertThroughUnicode(const GBuffer& inSource, const Target* inTag,
                                  GBuffer& outTarget) const;
};

// Base of the table-driven 8-bit and code-page encodings: conversion into
// them goes through UTF-16 and falls back to a character-by-character
// mapping through glyph names when the direct route is not lossless.
class GCustomEncoding : public GEncoding {
public:
    int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                        GBuffer& outTarget) const override;
    // Machine-order UTF-16 into this encoding.
    virtual int32_t ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const = 0;

protected:
    GCustomEncoding() = default;
    ~GCustomEncoding() override = default;
};
