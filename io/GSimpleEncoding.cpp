#include "io/GSimpleEncoding.h"
#include "core/GStaticBuffer.h"

#include <cstring>

#include "io/GUnicodeEncoding.h"
#include "io/tables/GEncodingTableRows.h"

namespace {
namespace GSimpleEncodingLocal {

// The Latin character set: glyph name and its Standard, MacRoman, WinAnsi
// and PDFDoc codes, in the published table's order.
const GLatinCharsetRow cLatinCharset[] = {
#include "io/tables/LatinCharset.inc"
};

constexpr int32_t cByteCount = 256;

// The default character as one UTF-16 unit (sign-extended, as a char).
uint16_t GetDefaultUnit()
{
    return static_cast<uint16_t>(static_cast<int16_t>(GEncoding::GetDefaultCharacter()));
}

}  // namespace GSimpleEncodingLocal
}  // namespace

const GBuffer GSimpleEncoding::sSimpleDescription = MakeStaticBuffer("SimpleEncoding");

GSimpleEncoding::GSimpleEncoding(const GBuffer& inDescription)
    : fDescription(inDescription), fHasGlyphName{}
{
    fGlyphNames.SetCount(GSimpleEncodingLocal::cByteCount);
    fUnicodeTexts.SetCount(GSimpleEncodingLocal::cByteCount);
}

GSimpleEncoding::~GSimpleEncoding() = default;

void GSimpleEncoding::AddMapping(unsigned char inByte, const GBuffer& inName, const GCharCode& inCode,
                                 bool inHasName)
{
    if (!inName.IsEmpty() || inHasName) {
        fGlyphNames[inByte] = inName;
        fHasGlyphName[inByte] = true;
        if (fBytesOfGlyphNames.Find(inName) == nullptr)
            fBytesOfGlyphNames.Set(inName, inByte);
    }
    if (inCode.GetLength() > 0) {
        inCode.GetUnicode(fUnicodeTexts[inByte]);
        if (fBytesOfCharCodes.Find(inCode) == nullptr)
            fBytesOfCharCodes.Set(inCode, inByte);
    }
}

void GSimpleEncoding::AddMapping(unsigned char inByte, const GBuffer& inName, unsigned short inUnicode)
{
    AddMapping(inByte, inName, GCharCode(static_cast<uint16_t>(inUnicode)), false);
}

void GSimpleEncoding::AddMapping(unsigned char inByte, const GBuffer& inName)
{
    AddMapping(inByte, inName, GCharCode(), false);
}

void GSimpleEncoding::AddMapping(unsigned char inByte, const GCharCode& inCode)
{
    AddMapping(inByte, GBuffer::cEmptyBuffer, inCode, false);
}

void GSimpleEncoding::AddMapping(unsigned char inByte, unsigned short inUnicode)
{
    AddMapping(inByte, GBuffer::cEmptyBuffer, GCharCode(static_cast<uint16_t>(inUnicode)), false);
}

bool GSimpleEncoding::HasMapping(unsigned char inByte) const
{
    return fHasGlyphName[inByte] || !fUnicodeTexts[inByte].IsEmpty();
}

int32_t GSimpleEncoding::ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*, GBuffer& outTarget) const
{
    if (&inSource == &outTarget) {
        const GBuffer source(inSource);
        return ConvertTo(source, static_cast<const GUnicodeEncoding*>(nullptr), outTarget);
    }
    outTarget.Clear();
    const int32_t length = inSource.GetLength();
    if (length <= 0)
        return cLossless;
    // Nearly every byte gives one unit.
    outTarget.Allocate(length <= INT32_MAX / 2 - 2 ? 2 * length : length);
    const unsigned char* in = inSource.GetRawData();
    int32_t result = cLossless;
    for (int32_t i = 0; i < length; ++i) {
        const GBuffer& text = fUnicodeTexts[in[i]];
        if (!text.IsEmpty()) {
            outTarget += text;
        } else {
            outTarget += GSimpleEncodingLocal::GetDefaultUnit();
            result = cReplaced;
        }
    }
    return result;
}

int32_t GSimpleEncoding::ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const
{
    if (&inSource == &outTarget) {
        const GBuffer source(inSource);
        return ConvertFromUnicode(source, outTarget);
    }
    outTarget.Clear();
    const int32_t units = inSource.GetLength() / 2;
    if (units <= 0)
        return cLossless;
    outTarget.SetLength(units);
    unsigned char* out = outTarget.GetWritePtr();
    const unsigned char* in = inSource.GetRawData();
    const unsigned char defaultByte = static_cast<unsigned char>(GetDefaultCharacter());
    int32_t result = cLossless;
    for (int32_t i = 0; i < units; ++i) {
        uint16_t unit;
        std::memcpy(&unit, in + 2 * static_cast<int64_t>(i), sizeof unit);  // machine order
        if (const unsigned char* byte = fBytesOfCharCodes.Find(GCharCode(unit))) {
            out[i] = *byte;
        } else {
            out[i] = defaultByte;
            result = cReplaced;
        }
    }
    return result;
}

bool GSimpleEncoding::GetGlyphName(const GCharCode& inCode, GBuffer& outName) const
{
    outName.Clear();
    if (inCode.GetLength() != 1)
        return false;
    const unsigned char byte = inCode.Get()[0];
    if (!fHasGlyphName[byte])
        return false;
    outName = fGlyphNames[byte];
    return true;
}

void GSimpleEncoding::GetCharCode(const GBuffer& inName, GCharCode& outCode) const
{
    if (const unsigned char* byte = fBytesOfGlyphNames.Find(inName))
        outCode.Set(*byte);
    else
        outCode.Clear();
}

const GBuffer& GSimpleEncoding::GetASCIIDescription() const
{
    return fDescription;
}

uint8_t GSimpleEncoding::GetLatinCode(const GLatinCharsetRow& inRow, LatinColumn inColumn)
{
    switch (inColumn) {
    case cStandardColumn:
        return inRow.fStandard;
    case cMacRomanColumn:
        return inRow.fMacRoman;
    case cWinAnsiColumn:
        return inRow.fWinAnsi;
    case cPDFDocColumn:
        return inRow.fPDFDoc;
    }
    return 0;
}

void GSimpleEncoding::AddLatinGlyphNames(LatinColumn inColumn)
{
    for (const GLatinCharsetRow& row : GSimpleEncodingLocal::cLatinCharset) {
        const uint8_t code = GetLatinCode(row, inColumn);
        if (code != 0)
            AddMapping(code, MakeStaticBuffer(row.fName));
    }
}

void GSimpleEncoding::AddLatinGlyphs(LatinColumn inColumn)
{
    for (const GLatinCharsetRow& row : GSimpleEncodingLocal::cLatinCharset) {
        const uint8_t code = GetLatinCode(row, inColumn);
        if (code != 0)
            AddGlyphWithCharacter(code, MakeStaticBuffer(row.fName));
    }
}

void GSimpleEncoding::AddMacExpertGlyphs(const GMacExpertRow* inRows, int32_t inCount)
{
    for (int32_t i = 0; i < inCount; ++i)
        AddGlyphWithCharacter(inRows[i].fCode, MakeStaticBuffer(inRows[i].fName));
}

void GSimpleEncoding::AddCharacters(const uint16_t (&inTable)[256])
{
    for (int32_t byte = 0; byte < GSimpleEncodingLocal::cByteCount; ++byte) {
        if (inTable[byte] != 0)
            AddMapping(static_cast<unsigned char>(byte), static_cast<unsigned short>(inTable[byte]));
    }
}

void GSimpleEncoding::AddGlyphWithCharacter(unsigned char inByte, const GBuffer& inName)
{
    GCharCode character;
    if (const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance())
        unicode->GetCharCode(inName, character);
    AddMapping(inByte, inName, character, false);
}
