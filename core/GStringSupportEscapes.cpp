// The escaped and quoted text form of the dictionary and preference files,
// line ends replaced by the default character, and scrambling
// (GStringSupport).
#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GStringSupportEscaping {

GBuffer UnitsOf(const GString& inText)
{
    GBuffer units;
    inText.GetBuffer(units, GUnicodeEncoding::GetInstance());
    return units;
}

void SetUnits(GString& ioText, const GBuffer& inUnits)
{
    ioText.Set(inUnits, GUnicodeEncoding::GetInstance(), true);
}

// The value of a hexadecimal digit, or -1.
int HexValue(unsigned char inByte)
{
    if (inByte >= '0' && inByte <= '9')
        return inByte - '0';
    if (inByte >= 'a' && inByte <= 'f')
        return inByte - 'a' + 10;
    if (inByte >= 'A' && inByte <= 'F')
        return inByte - 'A' + 10;
    return -1;
}

// Hexadecimal text to bytes: white space is skipped, ">" ends the data (a
// pending single digit then becomes the high half of a last byte), a single
// digit left at the end of the text without ">" is dropped. False for any
// other character.
bool DecodeHex(const GBuffer& inText, GBuffer& outBytes)
{
    outBytes.Clear();
    int pending = -1;
    for (int32_t i = 0; i < inText.GetLength(); ++i) {
        const unsigned char byte = inText[i];
        if (GStringSupport::IsWhiteSpace(byte))
            continue;
        if (byte == '>') {
            if (pending >= 0)
                outBytes += static_cast<unsigned char>(pending << 4);
            return true;
        }
        const int value = HexValue(byte);
        if (value < 0)
            return false;
        if (pending < 0) {
            pending = value;
        } else {
            outBytes += static_cast<unsigned char>((pending << 4) | value);
            pending = -1;
        }
    }
    return true;
}

}  // namespace GStringSupportEscaping
}  // namespace

namespace GStringSupport {

void ReplaceSpecialChars(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    GBuffer units = L::UnitsOf(ioText);
    GBufferSupport::UniReplaceSpecialChars(units);
    L::SetUnits(ioText, units);
}

void QuoteString(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    static const unsigned short sQuote = '"';
    GBuffer units = L::UnitsOf(ioText);
    GBufferSupport::UniReplaceSpecialChars(units);
    GBuffer quoted;
    quoted.Allocate(units.GetLength() + 4);
    quoted += sQuote;
    quoted += units;
    quoted += sQuote;
    L::SetUnits(ioText, quoted);
}

void SetSpecialCharacters(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    GBuffer units = L::UnitsOf(ioText);
    GBufferSupport::UniReplaceEscapeCodes(units);
    L::SetUnits(ioText, units);
}

void ReplaceSpecialEndCharsWithDefaultChar(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    GBuffer units = L::UnitsOf(ioText);
    GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(units);
    L::SetUnits(ioText, units);
}

// Scrambling hides stored values from a casual look only: the transform is
// fixed and keyless (see cScrambleXorKey), so it protects no secret.
GString Scramble(const GString& inText)
{
    static const char sDigits[] = "0123456789abcdef";
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    GBuffer hex;
    hex.Allocate(2 * bytes.GetLength() + 1);
    for (int32_t i = 0; i < bytes.GetLength(); ++i) {
        const unsigned char scrambled = static_cast<unsigned char>((bytes[i] ^ cScrambleXorKey) + cScrambleAddKey);
        hex += static_cast<unsigned char>(sDigits[scrambled >> 4]);
        hex += static_cast<unsigned char>(sDigits[scrambled & 0x0F]);
    }
    hex += static_cast<unsigned char>('>');
    return GString(hex, GASCIIEncoding::GetInstance(), true);
}

GString DeScramble(const GString& inText)
{
    namespace L = GStringSupportEscaping;
    GBuffer text;
    inText.GetBuffer(text, GASCIIEncoding::GetInstance());
    GBuffer bytes;
    if (!L::DecodeHex(text, bytes))
        return GString();
    for (int32_t i = 0; i < bytes.GetLength(); ++i)
        bytes[i] = static_cast<unsigned char>((bytes[i] - cScrambleAddKey) ^ cScrambleXorKey);
    return GString(bytes, GUTF8Encoding::GetInstance(), true);
}

}  // namespace GStringSupport
