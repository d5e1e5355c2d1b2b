// White space, splitting and joining, search and replace, and the small
// text tests of GStringSupport.
#include "core/GStringSupport.h"

#include <utility>

#include "core/GBuffer.h"
#include "core/GRange.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GStringSupportBasics {

// The text as machine-order UTF-16 units (a temporary copy; the string does
// not change).
GBuffer UnitsOf(const GString& inText)
{
    GBuffer units;
    inText.GetBuffer(units, GUnicodeEncoding::GetInstance());
    return units;
}

// inCount units from inStart as a composed UTF-16 string.
GString StringOfUnits(const GBuffer& inUnits, int32_t inStart, int32_t inCount)
{
    return GString(inUnits.GetPtr() + 2 * inStart, 2 * inCount, GUnicodeEncoding::GetInstance(), true);
}

bool IsWhiteSpaceAt(const GBuffer& inUnits, int32_t inIndex)
{
    return GStringSupport::IsWhiteSpace(inUnits.GetWordAt(inIndex));
}

}  // namespace GStringSupportBasics
}  // namespace

namespace GStringSupport {

// ---- White space -------------------------------------------------------------

bool IsWhiteSpace(unsigned short inUnit)
{
    switch (inUnit) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 32:
        return true;
    default:
        return false;
    }
}

bool IsWhiteSpace(unsigned char inByte)
{
    return IsWhiteSpace(static_cast<unsigned short>(inByte));
}

GString& StripLeadingWhiteSpace(GString& ioText)
{
    namespace L = GStringSupportBasics;
    const GBuffer units = L::UnitsOf(ioText);
    const int32_t count = units.GetLength() / 2;
    int32_t first = 0;
    while (first < count && L::IsWhiteSpaceAt(units, first))
        ++first;
    if (first == count)
        ioText.Clear();
    else
        ioText = L::StringOfUnits(units, first, count - first);
    return ioText;
}

GString& StripTrailingWhiteSpace(GString& ioText)
{
    namespace L = GStringSupportBasics;
    const GBuffer units = L::UnitsOf(ioText);
    int32_t end = units.GetLength() / 2;
    while (end > 0 && L::IsWhiteSpaceAt(units, end - 1))
        --end;
    if (end == 0)
        ioText.Clear();
    else
        ioText = L::StringOfUnits(units, 0, end);
    return ioText;
}

// ---- Splitting, joining, replacing --------------------------------------------

void SeparatedStringToStringTable(const GString& inSource, const GString& inSeparator, GTable<GString>& outItems,
                                  bool inKeepEmpty)
{
    namespace L = GStringSupportBasics;
    // Copies first: the source or the separator may be one of the items.
    const bool noPieces = !inKeepEmpty && inSource.IsEmpty();
    const GBuffer source = noPieces ? GBuffer() : L::UnitsOf(inSource);
    const GBuffer separator = noPieces ? GBuffer() : L::UnitsOf(inSeparator);
    outItems.RemoveAll();
    if (noPieces)
        return;
    const int32_t separatorUnits = separator.GetLength() / 2;
    const int32_t sourceUnits = source.GetLength() / 2;

    auto addPiece = [&](int32_t inStart, int32_t inEnd) {
        if (inKeepEmpty || inEnd > inStart)
            outItems.Append(L::StringOfUnits(source, inStart, inEnd - inStart));
    };
    int32_t pieceStart = 0;
    // An empty separator would be found everywhere without advancing: it
    // does not split.
    if (separatorUnits > 0) {
        int32_t found = source.FindSubBuffer(separator, 0, true);
        while (found >= 0) {
            addPiece(pieceStart, found);
            pieceStart = found + separatorUnits;
            found = source.FindSubBuffer(separator, pieceStart, true);
        }
    }
    addPiece(pieceStart, sourceUnits);
}

void StringTableToSeparatedString(const GTable<GString>& inItems, const GString& inSeparator, GString& outText)
{
    // Built aside: the output may be one of the items or the separator.
    GString joined;
    for (int32_t i = 0; i < inItems.GetCount(); ++i) {
        if (i > 0)
            joined += inSeparator;
        joined += inItems[i];
    }
    outText = std::move(joined);
}

void SearchAndReplace(GString& ioText, const GTable<GPair<GString, GString>>& inPairs)
{
    namespace L = GStringSupportBasics;
    GBuffer text = L::UnitsOf(ioText);
    for (int32_t i = 0; i < inPairs.GetCount(); ++i) {
        const GBuffer search = L::UnitsOf(inPairs[i].fFirst);
        if (search.IsEmpty())
            continue;
        const GBuffer replacement = L::UnitsOf(inPairs[i].fSecond);
        const int32_t replacementUnits = replacement.GetLength() / 2;
        int32_t found = text.FindSubBuffer(search, 0, true);
        while (found >= 0) {
            text.Replace(2 * found, search.GetLength(), replacement);
            found = text.FindSubBuffer(search, found + replacementUnits, true);
        }
    }
    ioText.Set(text, GUnicodeEncoding::GetInstance(), true);
}

// ---- Small tests ------------------------------------------------------------------

bool IsEqualIgnoreCase(const GString& inFirst, const GString& inSecond)
{
    GString first(inFirst);
    GString second(inSecond);
    first.ToLower();
    second.ToLower();
    return first == second;
}

bool IsPossibleEmailAddress(const GString& inText)
{
    namespace L = GStringSupportBasics;
    const GBuffer units = L::UnitsOf(inText);
    const int32_t at = units.FindFirstOccurrence(static_cast<unsigned short>('@'), 0);
    return at > 0 && at < units.GetLength() / 2 - 1 && units.FindFirstOccurrence(static_cast<unsigned short>(' '), 0) < 0;
}

// ---- Unicode ranges -------------------------------------------------------------------

GRange GetUnicodeRange(RangeSpecifier inSpecifier)
{
    GRange range;
    switch (inSpecifier) {
    case cLatinCapitalsRange:
        range.AddRange(65, 90);
        break;
    case cCJKRange:
        range.AddRange(0x2E80, 0x2EFF);  // CJK radicals
        range.AddRange(0x3000, 0x30FF);  // CJK symbols and punctuation, hiragana, katakana
        range.AddRange(0x31C0, 0x4DBF);  // CJK strokes ... CJK ideographs extension A
        range.AddRange(0x4E00, 0x9FFF);  // CJK unified ideographs
        range.AddRange(0xF900, 0xFAFF);  // CJK compatibility ideographs
        range.AddRange(0xFE30, 0xFE4F);  // CJK compatibility forms
        break;
    case cAllUnitsRange:
        range.AddRange(0, 0xFFFF);
        break;
    }
    return range;
}

}  // namespace GStringSupport
