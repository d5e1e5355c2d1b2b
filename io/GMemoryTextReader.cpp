#include "io/GMemoryTextReader.h"

#include <algorithm>
#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GBufferSupport.h"
#include "core/GString.h"
#include "io/GBin2TextStream.h"
#include "io/GMemoryInStream.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace {

// The units the quoted strings are made of.
constexpr unsigned short cQuoteUnit = '"';
constexpr unsigned short cBackslashUnit = '\\';

}  // namespace

bool GMemoryTextReader::UnitSet::Has(unsigned short inUnit) const
{
    return std::find(fUnits.begin(), fUnits.end(), inUnit) != fUnits.end();
}

GMemoryTextReader::GMemoryTextReader(const GBuffer& inText, GEncoding* inEncoding)
    : fData(inText.GetRawData()),
      fLength(inText.GetLength()),
      fPos(0),
      fMark(0),
      fSwapBytes(false),
      fIs16Bit(false),
      fCharWidth(1),
      fASCIIKeysDirect(false),
      fLineEndNeedsCR(GBufferSupport::sLineEndingNeedsCR),
      fLineEndNeedsLF(GBufferSupport::sLineEndingNeedsLF),
      fCR('\r'),
      fLF('\n')
{
    DetectEncoding(inText, inEncoding);
}

// ---- Encoding ------------------------------------------------------------------

void GMemoryTextReader::DetectEncoding(const GBuffer& inText, GEncoding* inEncoding)
{
    // The text reader settles the encoding and consumes a byte-order mark;
    // the bytes it took are what it consumed.
    GMemoryInStream stream(inText);
    stream.SetRollBackPoint();
    const GBin2TextStream detector(stream, inEncoding);
    fPos = std::max(stream.RollBack(), 0);
    fMark = fPos;
    fEncoding = detector.GetEncoding();
    fIs16Bit = detector.Is16Bit();
    fCharWidth = fIs16Bit ? 2 : 1;
    fSwapBytes = detector.SwapsBytes();
    fLeadBytes.Find(fEncoding.Get(), fIs16Bit);
    // In these encodings a unit below 0x80 is the ASCII character itself.
    const GEncoding* encoding = fEncoding.Get();
    fASCIIKeysDirect = encoding == GUnicodeEncoding::GetInstance() || encoding == GUTF8Encoding::GetInstance();
    fWhitespace = MakeSet(" \t\n\r");
    fBlanks = MakeSet(" \t");
    fLineTerminators = MakeSet("\n\r");
    const UnitSet cr = MakeSet("\r");
    const UnitSet lf = MakeSet("\n");
    if (!cr.fUnits.empty())
        fCR = cr.fUnits[0];
    if (!lf.fUnits.empty())
        fLF = lf.fUnits[0];
}

GMemoryTextReader::UnitSet GMemoryTextReader::MakeSet(const char* inASCII) const
{
    const GBuffer bytes = GString(inASCII).GetBuffer(fEncoding.Get());
    UnitSet set;
    if (fIs16Bit) {
        for (int32_t i = 0; i < bytes.GetLength() / 2; ++i)
            set.fUnits.push_back(bytes.GetWordAt(i));
    } else {
        for (int32_t i = 0; i < bytes.GetLength(); ++i)
            set.fUnits.push_back(bytes[i]);
    }
    return set;
}

// ---- Code units ------------------------------------------------------------------

unsigned short GMemoryTextReader::UnitAt(int32_t inPos) const
{
    if (!fIs16Bit)
        return fData[inPos];
    unsigned short unit;
    std::memcpy(&unit, fData + inPos, sizeof unit);
    return fSwapBytes ? static_cast<unsigned short>((unit >> 8) | (unit << 8)) : unit;
}

int32_t GMemoryTextReader::WholeEnd() const
{
    return fIs16Bit ? fPos + ((fLength - fPos) & ~1) : fLength;
}

int32_t GMemoryTextReader::RollBack()
{
    const int32_t count = fPos - fMark;
    fPos = fMark;
    return count;
}

// ---- Skipping and reading up to a set ---------------------------------------------

int32_t GMemoryTextReader::SkipSet(const UnitSet& inSet)
{
    const int32_t end = WholeEnd();
    const int32_t start = fPos;
    while (fPos < end && inSet.Has(UnitAt(fPos)))
        fPos += fCharWidth;
    const int32_t skipped = (fPos - start) / fCharWidth;
    // Past the last whole unit an odd last byte goes with the run.
    if (fPos == end)
        fPos = fLength;
    return skipped;
}

int32_t GMemoryTextReader::SkipWhitespace(bool inLineEndsToo)
{
    return SkipSet(inLineEndsToo ? fWhitespace : fBlanks);
}

bool GMemoryTextReader::CollectTillSet(const UnitSet& inSet)
{
    fCollected.Clear();
    if (fPos >= fLength)
        return false;
    const int32_t end = WholeEnd();
    const int32_t start = fPos;
    while (fPos < end && !inSet.Has(UnitAt(fPos))) {
        if (fIs16Bit) {
            fCollected += UnitAt(fPos);
        }
        fPos += fCharWidth;
    }
    if (!fIs16Bit)
        fCollected.AppendByteArray(fData + start, fPos - start);
    if (fPos == end)
        fPos = fLength;
    return true;
}

bool GMemoryTextReader::ReadTillSet(const UnitSet& inSet, GString& outText)
{
    const bool delivered = CollectTillSet(inSet);
    if (GString::AreCompatible(fCollected, fEncoding.Get()))
        outText.Set(fCollected, fEncoding.Get());
    else
        outText.Clear();
    return delivered;
}

bool GMemoryTextReader::ReadString(GString& outText)
{
    SkipWhitespace(true);
    return ReadTillSet(fWhitespace, outText);
}

void GMemoryTextReader::ConsumeLineEnd()
{
    if (!HasUnit())
        return;
    const unsigned short unit = UnitAt(fPos);
    if (unit == fCR) {
        fPos += fCharWidth;
        if (HasUnit() && UnitAt(fPos) == fLF)
            fPos += fCharWidth;
    } else if (unit == fLF) {
        fPos += fCharWidth;
    }
}

bool GMemoryTextReader::ReadLine(GString& outText)
{
    if (!ReadTillSet(fLineTerminators, outText))
        return false;
    ConsumeLineEnd();
    return true;
}

bool GMemoryTextReader::SkipLine()
{
    if (!CollectTillSet(fLineTerminators))
        return false;
    ConsumeLineEnd();
    return true;
}

// ---- Quoted strings ----------------------------------------------------------------

bool GMemoryTextReader::ScanQuoted(int32_t& outStart, int32_t& outLength)
{
    const int32_t end = WholeEnd();
    const int32_t start = fPos;
    // The common case: no escape before the closing quote. The second byte
    // of a two-byte character is stepped over with the first (it may be a
    // backslash's byte); after a stray first byte a quote still ends the
    // string, as in the loop below.
    int32_t pos = start;
    unsigned short unit = 0;
    while (pos < end) {
        unit = UnitAt(pos);
        if (unit == cQuoteUnit || unit == cBackslashUnit)
            break;
        pos += fLeadBytes.Has(unit) && pos + 1 < end && UnitAt(pos + 1) != cQuoteUnit ? 2 : fCharWidth;
    }
    if (pos < end && unit == cQuoteUnit && !fSwapBytes) {
        outStart = start;
        outLength = pos - start;
        fPos = pos + fCharWidth;
        return true;
    }

    // Escapes (or units to swap): the text is collected.
    outStart = -1;
    outLength = 0;
    fCollected.Clear();
    bool escaped = false;
    bool trail = false;  // the unit is the second byte of a two-byte character
    for (pos = start; pos < end; pos += fCharWidth) {
        unit = UnitAt(pos);
        // The second byte of a two-byte character is text, never an escape
        // (after a stray first byte a quote ends the string); a first byte is
        // text too, unless it follows a backslash.
        const bool text = trail ? unit != cQuoteUnit : fLeadBytes.Has(unit) && !escaped;
        trail = !trail && fLeadBytes.Has(unit);
        if (text) {
            fCollected += static_cast<unsigned char>(unit);
        } else if (escaped) {
            escaped = false;
            GBin2TextStream::AppendEscaped(fCollected, unit, fCharWidth, fLineEndNeedsCR, fLineEndNeedsLF);
        } else if (unit == cBackslashUnit) {
            escaped = true;
        } else if (unit == cQuoteUnit) {
            fPos = pos + fCharWidth;
            return true;
        } else if (fIs16Bit) {
            fCollected += unit;
        } else {
            fCollected += static_cast<unsigned char>(unit);
        }
    }
    // The source ended before the closing quote (an odd last byte is read
    // too); a backslash that ended it is kept as it is.
    fPos = fLength;
    if (escaped) {
        if (fIs16Bit)
            fCollected += cBackslashUnit;
        else
            fCollected += static_cast<unsigned char>(cBackslashUnit);
    }
    return false;
}

void GMemoryTextReader::SetText(int32_t inStart, int32_t inLength, GString& outText) const
{
    if (inStart >= 0)
        outText.Set(fData + inStart, inLength, fEncoding.Get());
    else
        outText.Set(fCollected, fEncoding.Get());
}

bool GMemoryTextReader::ReadQuotedString(GString& outText)
{
    outText.Clear();
    if (!HasUnit() || UnitAt(fPos) != cQuoteUnit)
        return false;
    fPos += fCharWidth;
    int32_t start = -1;
    int32_t length = 0;
    const bool closed = ScanQuoted(start, length);
    SetText(start, length, outText);
    return closed;
}

bool GMemoryTextReader::ReadQuotedKey(GString& ioText, GBuffer& outKey)
{
    if (!fASCIIKeysDirect || !HasUnit() || UnitAt(fPos) != cQuoteUnit) {
        if (!ReadQuotedString(ioText))
            return false;
        ioText.GetBuffer(outKey, GASCIIEncoding::GetInstance());
        return true;
    }
    fPos += fCharWidth;
    int32_t start = -1;
    int32_t length = 0;
    if (!ScanQuoted(start, length)) {
        SetText(start, length, ioText);
        return false;
    }
    // A key of ASCII characters is its own bytes; any other unit (0 to 6,
    // and from 0x80 on) goes through the conversion, as the stream reader's
    // keys do.
    const unsigned char* units = start >= 0 ? fData + start : fCollected.GetRawData();
    const int32_t count = (start >= 0 ? length : fCollected.GetLength()) / fCharWidth;
    const auto unitAt = [units, this](int32_t inIndex) {
        unsigned short unit = units[inIndex];
        if (fIs16Bit)
            std::memcpy(&unit, units + 2 * inIndex, sizeof unit);
        return unit;
    };
    for (int32_t i = 0; i < count; ++i) {
        const unsigned short unit = unitAt(i);
        if (!GASCIIEncoding::IsCharacter(unit)) {
            SetText(start, length, ioText);
            ioText.GetBuffer(outKey, GASCIIEncoding::GetInstance());
            return true;
        }
    }
    if (!fIs16Bit) {
        outKey.Set(units, count);
        return true;
    }
    outKey.SetLength(count);
    unsigned char* key = outKey.GetWritePtr();
    for (int32_t i = 0; i < count; ++i)
        key[i] = static_cast<unsigned char>(unitAt(i));
    return true;
}
