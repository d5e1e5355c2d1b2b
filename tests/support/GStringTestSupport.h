// Shared helpers of the GString tests: a fixture that installs the encodings
// the strings need (and removes only what it installed), a Latin-1 test
// encoding that counts its conversions, and builders and readers of texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GString.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPDFDocEncoding.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"
#include "tests/support/BufferText.h"

namespace GStringTestSupport {

// Bytes are ISO 8859-1 characters: every byte is the unit of the same value;
// units above 255 become the default character. Counts its conversions into
// UTF-16, so tests can see when a string converts.
class TestLatin1Encoding : public GEncoding {
public:
    using GEncoding::ConvertTo;

    int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                        GBuffer& outTarget) const override
    {
        GBuffer units;
        int32_t result = inSourceEncoding->ConvertTo(inSource, GUnicodeEncoding::GetInstance(), units);
        outTarget.Clear();
        for (int32_t i = 0; i < units.GetLength() / 2; ++i) {
            const unsigned short unit = units.GetWordAt(i);
            if (unit > 0xFF) {
                outTarget += static_cast<unsigned char>(GetDefaultCharacter());
                result |= cReplaced;
            } else {
                outTarget += static_cast<unsigned char>(unit);
            }
        }
        return result;
    }
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*, GBuffer& outTarget) const override
    {
        ++fConversions;
        outTarget.Clear();
        for (int32_t i = 0; i < inSource.GetLength(); ++i)
            outTarget += static_cast<unsigned short>(inSource[i]);
        return cLossless;
    }
    bool GetGlyphName(const GCharCode&, GBuffer& outName) const override
    {
        outName.Clear();
        return false;
    }
    void GetCharCode(const GBuffer&, GCharCode& outCode) const override { outCode.Clear(); }
    const GBuffer& GetASCIIDescription() const override
    {
        static const GBuffer sDescription = [] {
            GBuffer description;
            description.SetFromStatic("TestLatin1Encoding");
            return description;
        }();
        return sDescription;
    }

    int32_t GetConversions() const { return fConversions; }

private:
    ~TestLatin1Encoding() override = default;
    mutable int32_t fConversions = 0;
};

// Installs the encoding singletons a string needs unless the framework has
// them already, and removes only those it installed.
class GStringTestBase : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sMadeUnicodeTables = GUnicodeEncoding::GetInstance() == nullptr
                             || GUnicodeEncoding::GetInstance()->GetCharCodes() == nullptr;
        if (sMadeUnicodeTables)
            GUnicodeEncoding::Initialize();
        sMadeUnicode = Install<GUnicodeEncoding>();
        sMadeASCII = Install<GASCIIEncoding>();
        sMadeUTF8 = Install<GUTF8Encoding>();
        sMadeMacRoman = Install<GMacRomanEncoding>();
        sMadePDFDoc = Install<GPDFDocEncoding>();
        sMadeWinAnsi = Install<GWinAnsiEncoding>();
    }
    static void TearDownTestSuite()
    {
        Uninstall<GWinAnsiEncoding>(sMadeWinAnsi);
        Uninstall<GPDFDocEncoding>(sMadePDFDoc);
        Uninstall<GMacRomanEncoding>(sMadeMacRoman);
        Uninstall<GUTF8Encoding>(sMadeUTF8);
        Uninstall<GASCIIEncoding>(sMadeASCII);
        Uninstall<GUnicodeEncoding>(sMadeUnicode);
        if (sMadeUnicodeTables)
            GUnicodeEncoding::Finalize();
    }

    template <class Encoding>
    static bool Install()
    {
        if (Encoding::GetInstance() != nullptr)
            return false;
        Encoding::SetInstance(new Encoding);
        return true;
    }
    template <class Encoding>
    static void Uninstall(bool inMade)
    {
        if (inMade)
            Encoding::SetInstance(nullptr);
    }

    static inline bool sMadeUnicodeTables = false;
    static inline bool sMadeUnicode = false;
    static inline bool sMadeASCII = false;
    static inline bool sMadeUTF8 = false;
    static inline bool sMadeMacRoman = false;
    static inline bool sMadePDFDoc = false;
    static inline bool sMadeWinAnsi = false;
};

inline GUnicodeEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}

// A UTF-16 string of the units (composed on setting unless inNormalize is false).
inline GString U16(const std::u16string& inUnits, bool inNormalize = true)
{
    return GString(reinterpret_cast<const unsigned char*>(inUnits.data()), static_cast<int32_t>(2 * inUnits.size()),
                   Unicode(), inNormalize);
}

inline GString UTF8(const std::string& inBytes, bool inNormalize = true)
{
    return GString(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()),
                   GUTF8Encoding::GetInstance(), inNormalize);
}

inline GString WinAnsi(const std::string& inBytes)
{
    return GString(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()),
                   GWinAnsiEncoding::GetInstance(), true);
}

inline GString InEncoding(const std::string& inBytes, const GEncoding* inEncoding, bool inNormalize = true)
{
    return GString(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()),
                   inEncoding, inNormalize);
}

// The text as UTF-16 units, read through a temporary copy (the string does
// not change).
inline std::u16string Text(const GString& inString)
{
    GBuffer units;
    inString.GetBuffer(units, Unicode());
    return GTestSupport::U16StringOf(units);
}

// The stored units of a string that is UTF-16.
inline std::u16string StoredUnits(const GString& inString)
{
    return GTestSupport::U16StringOf(inString.GetEncodedBuffer());
}

inline std::string EncodingName(const GString& inString)
{
    return GTestSupport::StringOf(inString.GetEncodingName());
}

// UTF-16 units for test names and messages.
inline std::string Printable(const std::u16string& inUnits)
{
    std::string text;
    for (char16_t unit : inUnits) {
        if (unit >= 0x20 && unit < 0x7F) {
            text += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            text += escape;
        }
    }
    return text;
}

}  // namespace GStringTestSupport

namespace GTestSupport {

// The text in UTF-8.
inline std::string Utf8Of(const GString& inText)
{
    return StringOf(inText.GetBuffer(GUTF8Encoding::GetInstance()));
}

// The text in ASCII, every other character as '?'.
inline std::string AsciiOf(const GString& inText)
{
    std::string text;
    for (char16_t unit : GStringTestSupport::Text(inText))
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    return text;
}

}  // namespace GTestSupport
