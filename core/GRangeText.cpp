// GRange's text form: parsing "1-5,8,11-13" and writing it back.
#include "core/GRange.h"

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GString.h"

namespace {
namespace GRangeTextLocal {

bool IsDigit(unsigned char inByte)
{
    return inByte >= '0' && inByte <= '9';
}

bool IsReverseMark(unsigned char inByte)
{
    return inByte == 'R' || inByte == 'r';
}

// The states of the item parser.
enum ParseState {
    cItemStart,    // before an item (at the start or after a comma)
    cLeadingDash,  // a dash began the item
    cStartRead,    // the first value is read
    cRangeDash,    // the dash after the first value
    cSecondDash,   // a second dash: the next digits are a negative value
    cRangeRead     // the item is complete
};

}  // namespace GRangeTextLocal
}  // namespace

int32_t GRange::Set(const GString& inText)
{
    GBuffer ascii;
    inText.GetBuffer(ascii, GASCIIEncoding::GetInstance());
    return Set(ascii);
}

int32_t GRange::Set(const GBuffer& inText)
{
    using namespace GRangeTextLocal;
    fSelectAll = false;

    // Blanks and tabs go; any other foreign byte rejects the text before the
    // sequences change.
    GBuffer text;
    const int32_t length = inText.GetLength();
    const unsigned char* bytes = inText.GetPtr();
    for (int32_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == ' ' || byte == '\t')
            continue;
        if (!IsDigit(byte) && byte != ',' && byte != '-' && !IsReverseMark(byte))
            return cInvalidCharacter;
        text += byte;
    }

    fStarts.RemoveAll();
    fEnds.RemoveAll();
    const int32_t count = text.GetLength();
    if (count == 0)
        return cSyntaxError;

    // Each item is added as soon as it is complete, so the items before an
    // error stay.
    const Bound openStart(cOpenStart, false);
    const Bound openEnd(cOpenEnd, false);
    Bound start;
    ParseState state = cItemStart;
    int32_t position = 0;
    for (;;) {
        const bool atEnd = position >= count;
        const unsigned char byte = atEnd ? 0 : text[position];
        switch (state) {
        case cItemStart:
            if (atEnd)
                return cSyntaxError;  // an empty last item
            if (IsDigit(byte)) {
                start = Bound(ReadNumber(text, position), false);
                state = cStartRead;
            } else if (IsReverseMark(byte)) {
                const int32_t value = ReadReverseNumber(text, position);
                if (value == 0)
                    return cSyntaxError;  // no number, or "R0", which names no item
                start = Bound(value, true);
                state = cStartRead;
            } else if (byte == '-') {
                ++position;
                state = cLeadingDash;
            } else {
                return cSyntaxError;  // an empty item
            }
            break;

        case cLeadingDash:
            if (atEnd) {
                AddRange(openStart.fFirst, false, openEnd.fFirst, false);
                return cParsed;
            }
            if (IsDigit(byte)) {
                start = Bound(-ReadNumber(text, position), false);
                state = cStartRead;
            } else if (byte == '-') {
                ++position;
                start = openStart;
                state = cSecondDash;
            } else if (byte == ',') {
                ++position;
                AddRange(openStart.fFirst, false, openEnd.fFirst, false);
                state = cItemStart;
            } else {
                return cSyntaxError;
            }
            break;

        case cStartRead:
            if (atEnd) {
                AddRange(start.fFirst, start.fSecond, start.fFirst, start.fSecond);
                return cParsed;
            }
            if (byte == ',') {
                ++position;
                AddRange(start.fFirst, start.fSecond, start.fFirst, start.fSecond);
                state = cItemStart;
            } else if (byte == '-') {
                ++position;
                state = cRangeDash;
            } else {
                return cSyntaxError;
            }
            break;

        case cRangeDash:
            if (atEnd) {
                AddRange(start.fFirst, start.fSecond, openEnd.fFirst, false);
                return cParsed;
            }
            if (IsDigit(byte)) {
                AddRange(start.fFirst, start.fSecond, ReadNumber(text, position), false);
                state = cRangeRead;
            } else if (IsReverseMark(byte)) {
                const int32_t value = ReadReverseNumber(text, position);
                if (value == 0)
                    return cSyntaxError;
                AddRange(start.fFirst, start.fSecond, value, true);
                state = cRangeRead;
            } else if (byte == '-') {
                ++position;
                state = cSecondDash;
            } else {
                // A comma: from the start to the last item.
                ++position;
                AddRange(start.fFirst, start.fSecond, openEnd.fFirst, false);
                state = cItemStart;
            }
            break;

        case cSecondDash:
            if (atEnd || !IsDigit(byte))
                return cSyntaxError;
            AddRange(start.fFirst, start.fSecond, -ReadNumber(text, position), false);
            state = cRangeRead;
            break;

        case cRangeRead:
            if (atEnd)
                return cParsed;
            if (byte != ',')
                return cSyntaxError;
            ++position;
            state = cItemStart;
            break;
        }
    }
}

// The value of the digit run, as the C runtime's atoi reads it on
// Windows: a run beyond the 32-bit range gives 2147483647.
int32_t GRange::ReadNumber(const GBuffer& inText, int32_t& ioPosition)
{
    int64_t value = 0;
    const int32_t length = inText.GetLength();
    while (ioPosition < length && GRangeTextLocal::IsDigit(inText[ioPosition])) {
        if (value <= 2147483647)
            value = value * 10 + (inText[ioPosition] - '0');
        ++ioPosition;
    }
    return value > 2147483647 ? 2147483647 : static_cast<int32_t>(value);
}

int32_t GRange::ReadReverseNumber(const GBuffer& inText, int32_t& ioPosition)
{
    ++ioPosition;  // the mark
    if (ioPosition >= inText.GetLength() || !GRangeTextLocal::IsDigit(inText[ioPosition]))
        return 0;
    return ReadNumber(inText, ioPosition);
}

void GRange::AppendBound(GString& ioText, const Bound& inBound, int32_t inOffset)
{
    if (inBound.fSecond)
        ioText += GString("R");
    // In 64 bits: the offset may carry a value beyond the 32-bit range.
    ioText += GString(static_cast<int64_t>(inBound.fFirst) + inOffset);
}

void GRange::ToString(GString& outText) const
{
    ToString(outText, 0, GString(","), GString("-"));
}

void GRange::ToString(GString& outText, int32_t inOffset) const
{
    ToString(outText, inOffset, GString(","), GString("-"));
}

void GRange::ToString(GString& outText, int32_t inOffset, const GString& inSeparator) const
{
    ToString(outText, inOffset, inSeparator, GString("-"));
}

void GRange::ToString(GString& outText, int32_t inOffset, const GString& inSeparator, const GString& inDash) const
{
    GString text;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (i > 0)
            text += inSeparator;
        const Bound& first = fStarts[i];
        const Bound& last = fEnds[i];
        // The open start is left out only where the text reads back as it:
        // before the open end ("-") and before a negative plain end ("--3").
        // Otherwise "-5" would read as the value -5 and "-R3" would not
        // parse, so the start is written as its number.
        const bool bareOpenStart = IsOpenStart(first) && last != first &&
            (IsOpenEnd(last) || (!last.fSecond && static_cast<int64_t>(last.fFirst) + inOffset < 0));
        if (!bareOpenStart)
            AppendBound(text, first, inOffset);
        if (last != first) {
            text += inDash;
            if (!IsOpenEnd(last))
                AppendBound(text, last, inOffset);
        }
    }
    outText = text;
}

void GRange::ToCompactString(GString& outText, int32_t inMaxSequences) const
{
    ToCompactString(outText, inMaxSequences, GString("..."), 0, GString(","), GString("-"));
}

void GRange::ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis,
                             int32_t inOffset) const
{
    ToCompactString(outText, inMaxSequences, inEllipsis, inOffset, GString(","), GString("-"));
}

void GRange::ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis, int32_t inOffset,
                             const GString& inSeparator) const
{
    ToCompactString(outText, inMaxSequences, inEllipsis, inOffset, inSeparator, GString("-"));
}

void GRange::ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis, int32_t inOffset,
                             const GString& inSeparator, const GString& inDash) const
{
    const int32_t count = fStarts.GetCount();
    if (count == 0 || count <= inMaxSequences) {
        ToString(outText, inOffset, inSeparator, inDash);
        return;
    }
    GString text;
    if (!IsOpenStart(fStarts[0]))
        AppendBound(text, fStarts[0], inOffset);
    text += inEllipsis;
    if (!IsOpenEnd(fEnds[count - 1]))
        AppendBound(text, fEnds[count - 1], inOffset);
    outText = text;
}
