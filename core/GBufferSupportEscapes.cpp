// Escapes, unescapes and line ends of 8-bit and 16-bit text. Both twins run
// the same code over a unit reader: bytes for the ASCII forms, machine-order
// 16-bit units for the Uni forms.
#include "core/GBufferSupport.h"

#include "core/GBuffer.h"
#include "core/GEncoding.h"

namespace {
namespace GBufferSupportEscapesPrivate {

const unsigned short cTab = 9;
const unsigned short cLF = 10;
const unsigned short cCR = 13;
const unsigned short cQuote = 0x22;
const unsigned short cApostrophe = 0x27;
const unsigned short cBackslash = 0x5C;
const unsigned short cLetterN = 'n';
const unsigned short cLetterT = 't';
const unsigned short cLanguageTag = 0x1B;

// The text as a run of units of type Unit. A 16-bit text of odd byte length
// has one byte left over after its units; it is carried along unchanged.
template <class Unit>
class UnitText {
public:
    explicit UnitText(const GBuffer& inText)
        : fText(inText), fCount(inText.GetLength() / static_cast<int32_t>(sizeof(Unit)))
    {
    }

    int32_t GetCount() const { return fCount; }

    Unit Get(int32_t inIndex) const
    {
        if constexpr (sizeof(Unit) == 1)
            return fText[inIndex];
        else
            return fText.GetWordAt(inIndex);
    }

    // A new text of the first inCount units, with room for about the whole
    // text.
    GBuffer StartCopy(int32_t inCount) const
    {
        GBuffer copy;
        copy.Allocate(fText.GetLength() + 16);
        copy.AppendByteArray(fText.GetRawData(), inCount * static_cast<int32_t>(sizeof(Unit)));
        return copy;
    }

    // Appends the leftover byte of odd 16-bit text and hands the result to
    // the caller's buffer.
    void FinishCopy(GBuffer& ioCopy, GBuffer& outText) const
    {
        const int32_t rest = fText.GetLength() - fCount * static_cast<int32_t>(sizeof(Unit));
        if (rest > 0)
            ioCopy.AppendByteArray(fText.GetRawData() + fCount * static_cast<int32_t>(sizeof(Unit)), rest);
        outText.Swap(ioCopy);
    }

private:
    const GBuffer& fText;
    int32_t fCount;
};

template <class Unit>
bool IsLineEndUnit(Unit inUnit)
{
    return inUnit == cCR || inUnit == cLF;
}

template <class Unit>
bool IsEscapeUnit(Unit inUnit)
{
    return inUnit < 0x100 && GBufferSupport::IsBackSlashCharacter(static_cast<unsigned char>(inUnit));
}

template <class Unit>
void AppendPlatformLineEnd(GBuffer& ioText)
{
    if (GBufferSupport::sLineEndingNeedsCR)
        ioText += static_cast<Unit>(cCR);
    if (GBufferSupport::sLineEndingNeedsLF)
        ioText += static_cast<Unit>(cLF);
}

// The first unit that a conversion must change, or the count when none.
template <class Unit, class NeedsWork>
int32_t FindFirstToChange(const UnitText<Unit>& inText, NeedsWork inNeedsWork)
{
    const int32_t count = inText.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (inNeedsWork(inText.Get(i)))
            return i;
    }
    return count;
}

template <class Unit>
void ReplaceSpecialChars(GBuffer& ioText)
{
    const UnitText<Unit> text(ioText);
    const int32_t count = text.GetCount();
    int32_t i = FindFirstToChange(text, [](Unit inUnit) {
        return inUnit == cTab || inUnit == cQuote || inUnit == cBackslash || IsLineEndUnit(inUnit);
    });
    if (i == count)
        return;
    GBuffer escaped = text.StartCopy(i);
    for (; i < count; ++i) {
        const Unit unit = text.Get(i);
        if (unit == cTab) {
            escaped += static_cast<Unit>(cBackslash);
            escaped += static_cast<Unit>(cLetterT);
        } else if (IsLineEndUnit(unit)) {
            // CR LF and LF CR are one line end each.
            if (i + 1 < count && IsLineEndUnit(text.Get(i + 1)) && text.Get(i + 1) != unit)
                ++i;
            escaped += static_cast<Unit>(cBackslash);
            escaped += static_cast<Unit>(cLetterN);
        } else if (unit == cQuote || unit == cBackslash) {
            escaped += static_cast<Unit>(cBackslash);
            escaped += unit;
        } else {
            escaped += unit;
        }
    }
    text.FinishCopy(escaped, ioText);
}

template <class Unit>
void ReplaceEscapeCodes(GBuffer& ioText)
{
    const UnitText<Unit> text(ioText);
    const int32_t count = text.GetCount();
    // Only a pair of an escape character and a following unit can change
    // anything.
    int32_t i = FindFirstToChange(text, [](Unit inUnit) { return IsEscapeUnit(inUnit); });
    if (i >= count - 1)
        return;
    GBuffer plain = text.StartCopy(i);
    for (; i < count; ++i) {
        const Unit unit = text.Get(i);
        if (!IsEscapeUnit(unit) || i + 1 == count) {
            plain += unit;
            continue;
        }
        const Unit next = text.Get(++i);
        if (next == cQuote || next == cApostrophe || next == cBackslash) {
            plain += next;
        } else if (next == cLetterN) {
            AppendPlatformLineEnd<Unit>(plain);
        } else if (next == cLetterT) {
            plain += static_cast<Unit>(cTab);
        } else {
            plain += unit;
            plain += next;
        }
    }
    text.FinishCopy(plain, ioText);
}

template <class Unit>
void PlatformLineEndings(GBuffer& ioText)
{
    const UnitText<Unit> text(ioText);
    const int32_t count = text.GetCount();
    int32_t i = FindFirstToChange(text, [](Unit inUnit) { return IsLineEndUnit(inUnit); });
    if (i == count)
        return;
    GBuffer converted = text.StartCopy(i);
    for (; i < count; ++i) {
        const Unit unit = text.Get(i);
        if (!IsLineEndUnit(unit)) {
            converted += unit;
            continue;
        }
        // A LF directly after a CR belongs to it; a CR after a LF does not.
        if (unit == cCR && i + 1 < count && text.Get(i + 1) == cLF)
            ++i;
        AppendPlatformLineEnd<Unit>(converted);
    }
    text.FinishCopy(converted, ioText);
}

}  // namespace GBufferSupportEscapesPrivate
}  // namespace

void GBufferSupport::ASCIIReplaceSpecialChars(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::ReplaceSpecialChars<unsigned char>(ioText);
}

void GBufferSupport::UniReplaceSpecialChars(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::ReplaceSpecialChars<unsigned short>(ioText);
}

void GBufferSupport::ASCIIReplaceEscapeCodes(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::ReplaceEscapeCodes<unsigned char>(ioText);
}

void GBufferSupport::UniReplaceEscapeCodes(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::ReplaceEscapeCodes<unsigned short>(ioText);
}

void GBufferSupport::ASCIIPlatformLineEndings(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::PlatformLineEndings<unsigned char>(ioText);
}

void GBufferSupport::UniPlatformLineEndings(GBuffer& ioText)
{
    GBufferSupportEscapesPrivate::PlatformLineEndings<unsigned short>(ioText);
}

void GBufferSupport::UniReplaceSpecialEndCharsWithDefaultChar(GBuffer& ioText)
{
    using namespace GBufferSupportEscapesPrivate;
    const UnitText<unsigned short> text(ioText);
    const int32_t count = text.GetCount();
    int32_t i = FindFirstToChange(text, [](unsigned short inUnit) { return IsLineEndUnit(inUnit); });
    if (i == count)
        return;
    // The default character as a unit, sign-extended as every encoding
    // writes it.
    const unsigned short defaultUnit =
        static_cast<unsigned short>(static_cast<int16_t>(static_cast<signed char>(GEncoding::GetDefaultCharacter())));
    GBuffer replaced = text.StartCopy(i);
    for (; i < count; ++i) {
        const unsigned short unit = text.Get(i);
        if (!IsLineEndUnit(unit)) {
            replaced += unit;
            continue;
        }
        if (i + 1 < count && IsLineEndUnit(text.Get(i + 1)) && text.Get(i + 1) != unit)
            ++i;
        replaced += defaultUnit;
    }
    text.FinishCopy(replaced, ioText);
}

void GBufferSupport::RemoveUnicodeLanguageTags(GBuffer& ioText)
{
    using namespace GBufferSupportEscapesPrivate;
    const int32_t first = ioText.FindFirstOccurrence(cLanguageTag, 0);
    if (first < 0)
        return;
    const int32_t second = ioText.FindFirstOccurrence(cLanguageTag, first + 1);
    if (second < 0)
        return;
    ioText.Remove(2 * first, 2 * (second - first + 1));
}
