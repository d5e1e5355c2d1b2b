// The operating system's own code pages seen as encodings: the system's
// default ANSI code page (text exchanged with the ANSI forms of system
// functions, text files without a byte-order mark, diagnostics) and
// Shift-JIS. The installed platform encoding factory hands them out.
//
// Besides converting, a platform encoding puts UTF-16 text into composed form
// (ComposeUnicode) with the system's string folding.
//
// The modifier word is a signed 32-bit value, 0 when made, read and written
// only by derived classes and by the GPlatformEncodingModifier scope; the
// Windows encodings do not consult it.
#pragma once

#include <cstdint>

#include "core/GEncoding.h"

class GBuffer;
class GCharCode;

class GPlatformEncoding : public GCustomEncoding {
public:
    // The system's default ANSI code page: the installed factory's
    // GetPlatformEncoding; null while no factory is installed.
    static GPlatformEncoding* GetInstance();

    // Keeps the base's typed conversions visible beside the overrides.
    using GEncoding::ConvertTo;

    // The glyph name of a code of this code page: the code's value is tried
    // as a byte string of 4, 3, ... down to its minimal byte count; the first
    // longer string that converts losslessly to exactly one UTF-16 unit, or
    // the minimal one when it gives one unit whatever the result, is named by
    // the Unicode encoding. False and an empty name otherwise.
    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override;
    // The bytes of the glyph name's character in this code page when the
    // Unicode encoding knows the name as a 16-bit character and it converts
    // losslessly; an empty code otherwise.
    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override;

    // Replaces base characters followed by combining marks by precomposed
    // characters in the machine-order UTF-16 text, in place; the text stays
    // unchanged when the system has nothing to fold. Returns the buffer.
    virtual GBuffer& ComposeUnicode(GBuffer& ioText) const = 0;

protected:
    GPlatformEncoding();
    ~GPlatformEncoding() override;

    int32_t GetModifiers() const { return fModifiers; }
    void SetModifiers(int32_t inModifiers) { fModifiers = inModifiers; }

private:
    friend class GPlatformEncodingModifier;

    int32_t fModifiers;
};
