// The escaped and quoted text form of the dictionary and preference files,
// line ends replaced by the default character, and scrambling
// (GStringSupport).
#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "io/GDecryptInStream.h"
#include "io/GEncryptOutStream.h"
#include "io/GHexDecode.h"
#include "io/GHexEncode.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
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

// The composed units of the text. Escapes are made from these and stored
// without composing again: composing after escaping would join the letter
// of an escape with a combining mark that follows it (a tab and U+0327
// would become a backslash and U+0163).
GBuffer ComposedUnitsOf(const GString& inText)
{
    GBuffer units = UnitsOf(inText);
    GUnicodeEncoding::GetInstance()->EnsureComposedUnicode(units);
    return units;
}

void SetEscapedUnits(GString& ioText, const GBuffer& inUnits)
{
    ioText.Set(inUnits, GUnicodeEncoding::GetInstance(), false);
}

}  // namespace GStringSupportEscaping
}  // namespace

namespace GStringSupport {

void ReplaceSpecialChars(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    GBuffer units = L::ComposedUnitsOf(ioText);
    GBufferSupport::UniReplaceSpecialChars(units);
    L::SetEscapedUnits(ioText, units);
}

void QuoteString(GString& ioText)
{
    namespace L = GStringSupportEscaping;
    static const unsigned short sQuote = '"';
    GBuffer units = L::ComposedUnitsOf(ioText);
    GBufferSupport::UniReplaceSpecialChars(units);
    GBuffer quoted;
    quoted.Allocate(units.GetLength() + 4);
    quoted += sQuote;
    quoted += units;
    quoted += sQuote;
    L::SetEscapedUnits(ioText, quoted);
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

// Scrambling hides stored values from a casual look only: the transform of
// the scrambling streams is fixed and keyless (see cScrambleXorKey), so it
// protects no secret. The scrambled bytes are written as hexadecimal text
// closed by ">".
GString Scramble(const GString& inText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    GBuffer scrambled;
    {
        GMemoryOutStream target(scrambled);
        GEncryptOutStream scrambler(target);
        scrambler.Write(bytes);
    }
    GMemoryInStream source(scrambled);
    GHexEncode encoder(source, true);
    GBuffer hex;
    encoder.Read(hex, 2 * scrambled.GetLength() + 1);
    return GString(hex, GASCIIEncoding::GetInstance(), true);
}

GString DeScramble(const GString& inText)
{
    GBuffer text;
    inText.GetBuffer(text, GASCIIEncoding::GetInstance());
    GBuffer bytes;
    try {
        GMemoryInStream source(text);
        GHexDecode decoder(source);
        GDecryptInStream unscrambler(decoder);
        unscrambler.Read(bytes, text.GetLength());
    } catch (const GMemoryException&) {
        throw;
    } catch (const GException&) {
        // Not scrambled text (a character that is neither a hexadecimal
        // digit, white space nor ">").
        return GString();
    }
    return GString(bytes, GUTF8Encoding::GetInstance(), true);
}

}  // namespace GStringSupport
