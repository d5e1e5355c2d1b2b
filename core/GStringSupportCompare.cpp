// Locale comparison, pattern matching, natural order and numbered name
// suffixes of GStringSupport.
#include <windows.h>

#include <stdexcept>
#include <utility>

#include "core/GBuffer.h"
#include "core/GRegExpSupport.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GStringSupportOrdering {

GBuffer UnicodeCopy(const GString& inText)
{
    GBuffer units;
    inText.GetBuffer(units, GUnicodeEncoding::GetInstance());
    return units;
}

GBuffer UTF8Copy(const GString& inText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return bytes;
}

// Lower-cases the units above 127 of a regular expression and leaves its
// ASCII units alone. Every piece of regular-expression syntax (escapes such
// as "\D" or "\W", class and property names) is ASCII and keeps its meaning;
// ASCII letters are matched in either case by the engine's case-insensitive
// mode, which over UTF-8 bytes cannot fold other letters: they are folded
// here as in the text.
GString LowerNonASCII(const GString& inPattern)
{
    GBuffer units = UnicodeCopy(inPattern);
    GString lowered(units, GUnicodeEncoding::GetInstance(), false);
    lowered.ToLower();
    const GBuffer& loweredUnits = lowered.GetEncodedBuffer();
    const int32_t count = units.GetLength() / 2;
    for (int32_t i = 0; i < count; ++i) {
        if (units.GetWordAt(i) > 127)
            units.SetWordAt(i, loweredUnits.GetWordAt(i));
    }
    return GString(units, GUnicodeEncoding::GetInstance(), false);
}

// The first decimal digit '0' to '9' at or after inStart, or -1. Units are
// tested directly: every unit above 255 is no digit.
int32_t FindDigit(const GBuffer& inUnits, int32_t inStart)
{
    const int32_t count = inUnits.GetLength() / 2;
    for (int32_t i = inStart; i < count; ++i) {
        const unsigned short unit = inUnits.GetWordAt(i);
        if (unit >= '0' && unit <= '9')
            return i;
    }
    return -1;
}

// The first unit at or after inStart that is no digit, or the unit count.
int32_t SkipDigits(const GBuffer& inUnits, int32_t inStart)
{
    const int32_t count = inUnits.GetLength() / 2;
    int32_t i = inStart;
    while (i < count && inUnits.GetWordAt(i) >= '0' && inUnits.GetWordAt(i) <= '9')
        ++i;
    return i;
}

GString Units(const GBuffer& inUnits, int32_t inStart, int32_t inEnd)
{
    return GString(inUnits.GetPtr() + 2 * inStart, 2 * (inEnd - inStart), GUnicodeEncoding::GetInstance(), true);
}

}  // namespace GStringSupportOrdering
}  // namespace

namespace GStringSupport {

int32_t Compare(const GString& inFirst, const GString& inSecond, bool inCaseSensitive)
{
    namespace L = GStringSupportOrdering;
    const GBuffer first = L::UnicodeCopy(inFirst);
    const GBuffer second = L::UnicodeCopy(inSecond);
    const int result = CompareStringW(LOCALE_USER_DEFAULT, inCaseSensitive ? 0 : NORM_IGNORECASE,
                                      reinterpret_cast<LPCWSTR>(first.GetPtr()), first.GetLength() / 2,
                                      reinterpret_cast<LPCWSTR>(second.GetPtr()), second.GetLength() / 2);
    if (result == 0)
        return -2;
    return result - CSTR_EQUAL;
}

bool MatchStrings(const GString& inPattern, const GString& inText, bool inIgnoreCase, bool inPartial, bool inInvert,
                  bool inRegExp)
{
    namespace L = GStringSupportOrdering;
    GString pattern(inPattern);
    GString text(inText);
    if (inIgnoreCase) {
        text.ToLower();
        // A regular expression is not lower-cased as a whole: that would turn
        // "\D", "\S", "\W" and "\B" into their opposites.
        if (inRegExp)
            pattern = L::LowerNonASCII(pattern);
        else
            pattern.ToLower();
    }
    bool matches = false;
    if (!inRegExp) {
        matches = inPartial ? text.Find(pattern, 0) >= 0 : text == pattern;
    } else {
        const GBuffer textBytes = L::UTF8Copy(text);
        const GBuffer patternBytes = L::UTF8Copy(pattern);
        try {
            matches = inPartial ? GRegExpSupport::Search(textBytes, patternBytes, inIgnoreCase)
                                : GRegExpSupport::Match(textBytes, patternBytes, inIgnoreCase);
        } catch (const std::runtime_error&) {
            // A pattern the engine rejects, or a match beyond its limits.
            matches = false;
        }
    }
    return inInvert ? !matches : matches;
}

bool IsLessThanAlphanumeric(const GString& inFirst, const GString& inSecond)
{
    namespace L = GStringSupportOrdering;
    const GBuffer first = L::UnicodeCopy(inFirst);
    const GBuffer second = L::UnicodeCopy(inSecond);
    // Each round compares the remainders after equal prefixes and equal
    // numbers; a loop rather than recursion keeps long texts off the stack.
    int32_t firstStart = 0;
    int32_t secondStart = 0;
    for (;;) {
        const int32_t firstDigit = L::FindDigit(first, firstStart);
        const int32_t secondDigit = L::FindDigit(second, secondStart);
        if (firstDigit < 0 || firstDigit - firstStart != secondDigit - secondStart
            || L::Units(first, firstStart, firstDigit) != L::Units(second, secondStart, secondDigit))
            return L::Units(first, firstStart, first.GetLength() / 2)
                   < L::Units(second, secondStart, second.GetLength() / 2);
        const int32_t firstEnd = L::SkipDigits(first, firstDigit);
        const int32_t secondEnd = L::SkipDigits(second, secondDigit);
        // The numbers as GString::GetInt32 reads the text from the digits on.
        const int32_t firstValue = L::Units(first, firstDigit, firstEnd).GetInt32();
        const int32_t secondValue = L::Units(second, secondDigit, secondEnd).GetInt32();
        if (firstValue != secondValue)
            return firstValue < secondValue;
        firstStart = firstEnd;
        secondStart = secondEnd;
    }
}

void IncreaseNumericSuffix(GString& ioName, uint32_t inMaxLength)
{
    namespace L = GStringSupportOrdering;
    const GBuffer name = L::UnicodeCopy(ioName);
    const int32_t length = name.GetLength() / 2;
    int32_t baseLength = length;
    GString suffix(" (2)");
    if (length >= 4 && name.GetWordAt(length - 1) == ')') {
        const int32_t open = name.FindLastOccurrence(static_cast<unsigned short>('('), length - 3);
        if (open >= 0) {
            const GString number = L::Units(name, open + 1, length - 1);
            const int32_t value = number.GetInt32();
            // Only a number in its canonical decimal form counts ("3", "-3";
            // not "03", " 3" or "x").
            if (GString(value) == number) {
                suffix = GString("(");
                suffix += GString(static_cast<int64_t>(value) + 1);
                suffix += GString(")");
                baseLength = open;
            }
        }
    }
    const int32_t suffixLength = suffix.GetLength();
    if (inMaxLength != 0 && static_cast<int64_t>(baseLength) + suffixLength > static_cast<int64_t>(inMaxLength)) {
        const int64_t room = static_cast<int64_t>(inMaxLength) - suffixLength;
        baseLength = room > 0 ? static_cast<int32_t>(room) : 0;
    }
    GString result = L::Units(name, 0, baseLength);
    result += suffix;
    ioName = std::move(result);
}

}  // namespace GStringSupport
