#include "io/GUnicodeEncoding.h"
#include "core/GStaticBuffer.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GAutoPtr.h"
#include "core/GCharCode.h"
#include "io/tables/GEncodingTableRows.h"

GSharedObject<GUnicodeEncoding> GUnicodeEncoding::sTheUnicodeEncoding;
GDict<unsigned short, GBuffer>* GUnicodeEncoding::sGlyphNames = nullptr;
GDict<unsigned short, GTable<GBuffer>>* GUnicodeEncoding::sGlyphNameTables = nullptr;
GDict<GBuffer, unsigned short>* GUnicodeEncoding::sCharCodes = nullptr;
GDict<unsigned short, unsigned short>* GUnicodeEncoding::sUnicodeCompatCharsDict = nullptr;

namespace {
namespace GUnicodeEncodingLocal {

// Byte to UTF-16 unit of the three single-byte targets (0: no character).
constexpr uint16_t cMacRomanToUnicode[256] = {
#include "io/tables/MacRomanToUnicode.inc"
};
constexpr uint16_t cWinAnsiToUnicode[256] = {
#include "io/tables/WinAnsiToUnicode.inc"
};
constexpr uint16_t cPDFDocToUnicode[256] = {
#include "io/tables/PDFDocToUnicode.inc"
};

// The glyph list: the glyph list's own pairs, then per dingbat its character
// with the Unicode name and with the dingbat name.
const GGlyphListRow cGlyphList[] = {
#include "io/tables/GlyphList.inc"
};
const GCompatCharRow cCompatChars[] = {
#include "io/tables/CompatChars.inc"
};
constexpr int32_t cGlyphListCount = sizeof(cGlyphList) / sizeof(cGlyphList[0]);
constexpr int32_t cCompatCharsCount = sizeof(cCompatChars) / sizeof(cCompatChars[0]);

// UTF-16 units below 256 to the byte of a direct table (0: none). When
// several bytes have the character, the lowest wins. The tables never change,
// so they are made at compile time rather than at start-up.
struct GReverseTable {
    unsigned char fBytes[256];
};

constexpr GReverseTable MakeReverseTable(const uint16_t (&inDirect)[256])
{
    GReverseTable reverse{};
    for (int32_t byte = 0; byte < 256; ++byte) {
        const uint16_t character = inDirect[byte];
        if (character != 0 && character < 256 && reverse.fBytes[character] == 0)
            reverse.fBytes[character] = static_cast<unsigned char>(byte);
    }
    return reverse;
}

constexpr GReverseTable cUnicodeToMacRoman = MakeReverseTable(cMacRomanToUnicode);
constexpr GReverseTable cUnicodeToWinAnsi = MakeReverseTable(cWinAnsiToUnicode);
constexpr GReverseTable cUnicodeToPDFDoc = MakeReverseTable(cPDFDocToUnicode);

static_assert(cUnicodeToWinAnsi.fBytes[0x20] == 0x20 && cUnicodeToWinAnsi.fBytes[0x2D] == 0x2D,
              "the lowest byte of a character wins");

constexpr uint16_t cBullet = 0x2022;
constexpr unsigned char cWinAnsiBullet = 0x95;

// The byte of a unit in a direct table: units below 256 through the reverse
// table, others by a search from byte 0 upwards. 0 when there is none.
unsigned char FindByte(uint16_t inUnit, const uint16_t (&inDirect)[256], const GReverseTable& inReverse)
{
    if (inUnit < 256)
        return inReverse.fBytes[inUnit];
    for (int32_t byte = 0; byte < 256; ++byte) {
        if (inDirect[byte] == inUnit)
            return static_cast<unsigned char>(byte);
    }
    return 0;
}

unsigned char MacRomanByte(uint16_t inUnit)
{
    return FindByte(inUnit, cMacRomanToUnicode, cUnicodeToMacRoman);
}

unsigned char PDFDocByte(uint16_t inUnit)
{
    return FindByte(inUnit, cPDFDocToUnicode, cUnicodeToPDFDoc);
}

// WinAnsi has the bullet at 0x7F and at its five undefined codes too; the
// bullet is written as 0x95, the code that Windows gives it.
unsigned char WinAnsiByte(uint16_t inUnit)
{
    if (inUnit == cBullet)
        return cWinAnsiBullet;
    return FindByte(inUnit, cWinAnsiToUnicode, cUnicodeToWinAnsi);
}

// ASCII for this system is 7 .. 127.
unsigned char ASCIIByte(uint16_t inUnit)
{
    return GASCIIEncoding::IsCharacter(inUnit) ? static_cast<unsigned char>(inUnit) : 0;
}

// UTF-16 into one byte per unit through inByteOf; a unit without a byte
// (0) becomes the default character and makes the result 2.
int32_t ConvertToSingleByte(const GBuffer& inSource, GBuffer& outTarget,
                            unsigned char (*inByteOf)(uint16_t))
{
    if (&inSource == &outTarget) {
        const GBuffer source(inSource);
        return ConvertToSingleByte(source, outTarget, inByteOf);
    }
    outTarget.Clear();
    const int32_t units = inSource.GetLength() / 2;
    if (units <= 0)
        return GEncoding::cLossless;
    outTarget.SetLength(units);
    unsigned char* out = outTarget.GetWritePtr();
    const unsigned char* in = inSource.GetRawData();
    const unsigned char defaultByte = static_cast<unsigned char>(GEncoding::GetDefaultCharacter());
    int32_t result = GEncoding::cLossless;
    for (int32_t i = 0; i < units; ++i) {
        uint16_t unit;
        std::memcpy(&unit, in + 2 * i, sizeof(unit));  // machine order
        const unsigned char byte = inByteOf(unit);
        if (byte != 0) {
            out[i] = byte;
        } else {
            out[i] = defaultByte;
            result = GEncoding::cReplaced;
        }
    }
    return result;
}

// A dingbat name is "a" followed by a number in its canonical decimal form
// as a signed 32-bit value ("a1", "a202"; not "a01", "a+1", "a-0" or "ab"):
// the rest of the name, read as a number and printed again, gives itself.
bool IsDingbatName(const GBuffer& inName)
{
    const int32_t length = inName.GetLength();
    const unsigned char* bytes = inName.GetRawData();
    if (length < 2 || bytes[0] != 'a')
        return false;
    int32_t position = 1;
    const bool negative = bytes[position] == '-';
    if (negative)
        ++position;
    const int32_t firstDigit = position;
    if (firstDigit >= length)
        return false;
    int64_t value = 0;
    for (; position < length; ++position) {
        const unsigned char byte = bytes[position];
        if (byte < '0' || byte > '9')
            return false;
        value = value * 10 + (byte - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            return false;
    }
    if (bytes[firstDigit] == '0' && (length - firstDigit > 1 || negative))
        return false;  // leading zero, or "-0"
    return negative ? value <= static_cast<int64_t>(INT32_MAX) + 1 : value <= INT32_MAX;
}

// A name that is not a dingbat name is preferred over one that is; between
// two of the same kind the shorter is preferred; at equal length the name in
// place stays first.
bool IsPreferredGlyphName(const GBuffer& inName, const GBuffer& inOther)
{
    const bool dingbat = IsDingbatName(inName);
    if (dingbat != IsDingbatName(inOther))
        return !dingbat;
    return inName.GetLength() < inOther.GetLength();
}

// The dictionary key of a one- or two-byte code; false for other lengths.
bool GetGlyphKey(const GCharCode& inCode, unsigned short& outKey)
{
    const int32_t length = inCode.GetLength();
    if (length < 1 || length > 2)
        return false;
    outKey = static_cast<unsigned short>(static_cast<uint32_t>(inCode));
    return true;
}

// Dictionary sizes that hold every row without growing.
int32_t DictSizeFor(int32_t inCount)
{
    return inCount + inCount / 3 + 1;
}

// Whether a unit may compose with the unit before it, so that text holding
// none needs no folding call. False for the units below U+0300, which
// compose with nothing, for the ideographs, kana and punctuation of
// U+3000-U+9FFF (except the combining voiced sound marks U+3099 and U+309A)
// and for the precomposed Hangul syllables. A character beyond U+FFFF is
// judged by its leading surrogate: the characters that compose with the one
// before them all lie below U+1F000 (the high surrogates D800-D83B), so the
// symbols and emoji above it and the ideographs of the higher planes never
// do; trailing surrogates go with the leading one. True for every other
// unit: the folding checks those exactly. Branch-free, so that the scan
// over a block of units runs as vector code.
// Computed on 16-bit lanes throughout, so that a block is scanned eight
// units to a vector step.
inline uint16_t MayComposeWithPrevious(uint16_t inUnit)
{
    const uint16_t latin = inUnit < 0x0300;
    const uint16_t ideographic = static_cast<uint16_t>(inUnit - 0x3000) < 0x7000;
    const uint16_t voicedMark = static_cast<uint16_t>(inUnit - 0x3099) < 2;
    const uint16_t hangul = static_cast<uint16_t>(inUnit - 0xAC00) <= 0xD7A3 - 0xAC00;
    const uint16_t highPlanesOrTrailing = static_cast<uint16_t>(inUnit - 0xD83C) < 0xE000 - 0xD83C;
    return static_cast<uint16_t>((latin | (ideographic & (voicedMark ^ 1)) | hangul | highPlanesOrTrailing) ^ 1);
}

// What the scan of a text found: a unit past U+02FF and a unit that may
// compose with the one before it (which ends the scan).
struct CompositionScan {
    bool beyondLatin = false;
    bool mayCompose = false;
};

constexpr int32_t cScanBlock = 64;

// Scans one block of units (a fixed count, so that the loop runs as vector
// code); true when one of them may compose.
bool ScanBlock(const unsigned char* inBytes, CompositionScan& ioScan)
{
    uint16_t units[cScanBlock];
    std::memcpy(units, inBytes, sizeof(units));
    uint16_t beyondLatin = 0;
    uint16_t mayCompose = 0;
    for (uint16_t unit : units) {
        beyondLatin |= static_cast<uint16_t>(unit >= 0x0300);
        mayCompose |= MayComposeWithPrevious(unit);
    }
    ioScan.beyondLatin |= beyondLatin != 0;
    ioScan.mayCompose = mayCompose != 0;
    return ioScan.mayCompose;
}

CompositionScan ScanForComposition(const unsigned char* inBytes, int32_t inUnits)
{
    CompositionScan scan;
    if (inUnits < cScanBlock) {
        // A short text (a key, a value, a name) is mostly Latin: then its
        // units together stay below U+0300 and nothing more is to be seen.
        uint16_t all = 0;
        for (int32_t i = 0; i < inUnits; ++i) {
            uint16_t unit;
            std::memcpy(&unit, inBytes + 2 * static_cast<int64_t>(i), sizeof unit);
            all |= unit;
        }
        if (all < 0x0300)
            return scan;
    }
    int32_t start = 0;
    for (; inUnits - start >= cScanBlock; start += cScanBlock) {
        if (ScanBlock(inBytes + 2 * static_cast<int64_t>(start), scan))
            return scan;
    }
    if (start < inUnits) {
        // The last units, padded with zero units (which compose with nothing).
        unsigned char tail[2 * cScanBlock] = {};
        std::memcpy(tail, inBytes + 2 * static_cast<int64_t>(start), 2 * static_cast<size_t>(inUnits - start));
        ScanBlock(tail, scan);
    }
    return scan;
}

}  // namespace GUnicodeEncodingLocal
}  // namespace

const GBuffer GUnicodeEncoding::sUnicodeDescription =
    MakeStaticBuffer("UnicodeEncoding");

void GUnicodeEncoding::Initialize()
{
    namespace L = GUnicodeEncodingLocal;
    if (sCharCodes != nullptr)
        return;

    GAutoPtr<GDict<unsigned short, unsigned short>> compat(
        new GDict<unsigned short, unsigned short>(L::DictSizeFor(L::cCompatCharsCount)));
    for (const GCompatCharRow& row : L::cCompatChars)
        compat->Set(row.fCharacter, row.fCompatCharacter);

    GAutoPtr<GDict<unsigned short, GBuffer>> names(
        new GDict<unsigned short, GBuffer>(L::DictSizeFor(L::cGlyphListCount)));
    GAutoPtr<GDict<unsigned short, GTable<GBuffer>>> tables(new GDict<unsigned short, GTable<GBuffer>>());
    GAutoPtr<GDict<GBuffer, unsigned short>> codes(
        new GDict<GBuffer, unsigned short>(L::DictSizeFor(L::cGlyphListCount)));
    for (const GGlyphListRow& row : L::cGlyphList) {
        // The names stay borrowed from the compiled-in list.
        const GBuffer name = MakeStaticBuffer(row.fName);
        const unsigned short character = row.fCharacter;
        codes->Set(name, character);
        if (const GBuffer* single = names->Find(character)) {
            GTable<GBuffer> table;
            table.Append(*single);
            if (L::IsPreferredGlyphName(name, table[0]))
                table.Insert(0, name);
            else
                table.Append(name);
            tables->Set(character, table);
            names->Remove(character);
        } else if (GTable<GBuffer>* table = tables->Find(character)) {
            if (table->GetCount() == 0 || L::IsPreferredGlyphName(name, (*table)[0]))
                table->Insert(0, name);
            else
                table->Append(name);
        } else {
            names->Set(character, name);
        }
    }

    sUnicodeCompatCharsDict = compat.Release();
    sGlyphNames = names.Release();
    sGlyphNameTables = tables.Release();
    sCharCodes = codes.Release();
}

void GUnicodeEncoding::Finalize()
{
    delete sCharCodes;
    sCharCodes = nullptr;
    delete sGlyphNameTables;
    sGlyphNameTables = nullptr;
    delete sGlyphNames;
    sGlyphNames = nullptr;
    delete sUnicodeCompatCharsDict;
    sUnicodeCompatCharsDict = nullptr;
}

GUnicodeEncoding* GUnicodeEncoding::GetInstance()
{
    return sTheUnicodeEncoding.Get();
}

void GUnicodeEncoding::SetInstance(GUnicodeEncoding* inEncoding)
{
    sTheUnicodeEncoding = inEncoding;
}

int32_t GUnicodeEncoding::ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                                      GBuffer& outTarget) const
{
    if (inSourceEncoding == nullptr) {
        outTarget.Clear();
        return cInvalidSource;
    }
    return inSourceEncoding->ConvertTo(inSource, this, outTarget);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GPDFDocEncoding*,
                                    GBuffer& outTarget) const
{
    return GUnicodeEncodingLocal::ConvertToSingleByte(inSource, outTarget, &GUnicodeEncodingLocal::PDFDocByte);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GCustomEncoding* inTarget,
                                    GBuffer& outTarget) const
{
    if (inTarget == nullptr) {
        outTarget.Clear();
        return cInvalidSource;
    }
    return inTarget->ConvertFromUnicode(inSource, outTarget);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GWinAnsiEncoding*,
                                    GBuffer& outTarget) const
{
    return GUnicodeEncodingLocal::ConvertToSingleByte(inSource, outTarget, &GUnicodeEncodingLocal::WinAnsiByte);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GASCIIEncoding*,
                                    GBuffer& outTarget) const
{
    return GUnicodeEncodingLocal::ConvertToSingleByte(inSource, outTarget, &GUnicodeEncodingLocal::ASCIIByte);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GMacRomanEncoding*,
                                    GBuffer& outTarget) const
{
    return GUnicodeEncodingLocal::ConvertToSingleByte(inSource, outTarget, &GUnicodeEncodingLocal::MacRomanByte);
}

int32_t GUnicodeEncoding::ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*,
                                    GBuffer& outTarget) const
{
    outTarget = inSource;
    return cLossless;
}

bool GUnicodeEncoding::GetGlyphName(const GCharCode& inCode, GBuffer& outName) const
{
    outName.Clear();
    unsigned short key;
    if (!GUnicodeEncodingLocal::GetGlyphKey(inCode, key) || sGlyphNames == nullptr)
        return false;
    if (const GBuffer* name = sGlyphNames->Find(key)) {
        outName = *name;
        return true;
    }
    const GTable<GBuffer>* names = sGlyphNameTables->Find(key);
    if (names == nullptr || names->GetCount() == 0)
        return false;
    outName = (*names)[0];
    return true;
}

void GUnicodeEncoding::GetGlyphNameTable(const GCharCode& inCode, GTable<GBuffer>& outNames) const
{
    outNames.RemoveAll();
    unsigned short key;
    if (!GUnicodeEncodingLocal::GetGlyphKey(inCode, key) || sGlyphNames == nullptr)
        return;
    if (const GBuffer* name = sGlyphNames->Find(key))
        outNames.Append(*name);
    else if (const GTable<GBuffer>* names = sGlyphNameTables->Find(key))
        outNames = *names;
}

void GUnicodeEncoding::GetCharCode(const GBuffer& inName, GCharCode& outCode) const
{
    outCode.Clear();
    if (sCharCodes == nullptr)
        return;
    if (const unsigned short* character = sCharCodes->Find(inName))
        outCode.Set(static_cast<uint16_t>(*character));
}

bool GUnicodeEncoding::GetCompatChar(const GCharCode& inCode, GCharCode& outCompatChar) const
{
    if (inCode.GetLength() > 2 || sUnicodeCompatCharsDict == nullptr)
        return false;
    const unsigned short key = static_cast<unsigned short>(static_cast<uint32_t>(inCode));
    const unsigned short* compat = sUnicodeCompatCharsDict->Find(key);
    if (compat == nullptr)
        return false;
    outCompatChar.Set(static_cast<uint16_t>(*compat));
    return true;
}

const GBuffer& GUnicodeEncoding::GetASCIIDescription() const
{
    return sUnicodeDescription;
}

void GUnicodeEncoding::Normalize(GBuffer& ioText) const
{
    EnsureComposedUnicode(ioText);
}

GBuffer& GUnicodeEncoding::EnsureComposedUnicode(GBuffer& ioText) const
{
    const int32_t units = ioText.GetLength() / 2;
    if (units <= 0)
        return ioText;
    // Only a unit that may compose with the one before it sends the text to
    // the system call; see MayComposeWithPrevious.
    const unsigned char* bytes = ioText.GetRawData();
    const GUnicodeEncodingLocal::CompositionScan scan = GUnicodeEncodingLocal::ScanForComposition(bytes, units);
    if (!scan.mayCompose) {
        // Text that reaches past U+02FF is always handed back whole units
        // long, as the folding hands it back, whether or not it composes.
        if (scan.beyondLatin && ioText.GetLength() != units * 2)
            ioText.SetLength(units * 2);
        return ioText;
    }

    // One folding call into a new buffer of the same length: composing never
    // makes a text longer. The folding reads 16-bit units, so a text stored
    // at an odd address is read from an aligned copy.
    GBuffer aligned;
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(WCHAR) != 0) {
        aligned.Set(bytes, units * 2);
        bytes = aligned.GetPtr();
    }
    GBuffer composed;
    composed.SetLength(units * 2);
    const int written = FoldStringW(MAP_PRECOMPOSED, reinterpret_cast<const WCHAR*>(bytes), units,
                                    reinterpret_cast<WCHAR*>(composed.GetWritePtr()), units);
    if (written <= 0)
        return ioText;  // the text is kept as it was rather than lost
    composed.SetLength(written * 2);
    ioText.Swap(composed);
    return ioText;
}

int32_t GUnicodeEncoding::GetLength(const unsigned char* inText) const
{
    if (inText == nullptr)
        return 0;
    int32_t length = 0;
    while (inText[length] != 0 || inText[length + 1] != 0)
        length += 2;
    return length;
}

const GDict<GBuffer, unsigned short>* GUnicodeEncoding::GetCharCodes() const
{
    return sCharCodes;
}
