#include "io/GBin2TextStream.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GString.h"
#include "io/GBufferedInStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GB2TLocal {

// Chunk sizes in bytes: skipping reads small chunks, reading text larger ones.
constexpr int32_t cSkipChunk8 = 20;
constexpr int32_t cSkipChunk16 = 40;
constexpr int32_t cReadChunk8 = 256;
constexpr int32_t cReadChunk16 = 512;

constexpr unsigned short cTab = 0x09;
constexpr unsigned short cLF = 0x0A;
constexpr unsigned short cCR = 0x0D;
constexpr unsigned short cDoubleQuote = 0x22;
constexpr unsigned short cApostrophe = 0x27;
constexpr unsigned short cBackslash = 0x5C;

GBuffer InEncoding(const char* inASCII, const GEncoding* inEncoding)
{
    GBuffer bytes;
    GString(inASCII).GetBuffer(bytes, inEncoding);
    return bytes;
}

bool HasBytes(const GBuffer& inBuffer, int32_t inRead, const unsigned char* inBytes, int32_t inCount)
{
    if (inRead != inCount || inBuffer.GetLength() != inCount)
        return false;
    for (int32_t i = 0; i < inCount; ++i) {
        if (inBuffer[i] != inBytes[i])
            return false;
    }
    return true;
}

void AppendUnit(GBuffer& ioText, unsigned short inUnit, int32_t inCharWidth)
{
    if (inCharWidth == 2)
        ioText += inUnit;
    else
        ioText += static_cast<unsigned char>(inUnit);
}

const unsigned char cMarkLittleEndian[] = {0xFF, 0xFE};
const unsigned char cMarkBigEndian[] = {0xFE, 0xFF};
const unsigned char cMarkUTF8[] = {0xEF, 0xBB, 0xBF};

}  // namespace GB2TLocal
}  // namespace

GBin2TextStream::GBin2TextStream(GBufferedInStream& inSource, GEncoding* inEncoding)
    : fSource(&inSource),
      fOwnsSource(false),
      fSwapBytes(false),
      fIs16Bit(false),
      fCharWidth(1),
      fLineEndNeedsCR(GBufferSupport::sLineEndingNeedsCR),
      fLineEndNeedsLF(GBufferSupport::sLineEndingNeedsLF)
{
    DetectEncoding(inEncoding);
}

GBin2TextStream::GBin2TextStream(GBufferedInStream* inSource, GEncoding* inEncoding)
    : fSource(inSource),
      fOwnsSource(true),
      fSwapBytes(false),
      fIs16Bit(false),
      fCharWidth(1),
      fLineEndNeedsCR(GBufferSupport::sLineEndingNeedsCR),
      fLineEndNeedsLF(GBufferSupport::sLineEndingNeedsLF)
{
    try {
        DetectEncoding(inEncoding);
    } catch (...) {
        // The source was handed over: it must not leak when the reader
        // cannot be made.
        delete inSource;
        throw;
    }
}

GBin2TextStream::~GBin2TextStream()
{
    if (fOwnsSource)
        delete fSource;
}

// ---- Stream operations: handed to the source --------------------------------

GInStream* GBin2TextStream::CreateClone() const
{
    return nullptr;
}

int32_t GBin2TextStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    return fSource->Read(outBuffer, inMaxCount);
}

void GBin2TextStream::Reset()
{
}

int32_t GBin2TextStream::Unread(int32_t inCount)
{
    return fSource->Unread(inCount);
}

void GBin2TextStream::SetRollBackPoint()
{
    fSource->SetRollBackPoint();
}

int32_t GBin2TextStream::RollBack()
{
    return fSource->RollBack();
}

// ---- Encoding ------------------------------------------------------------------

void GBin2TextStream::SetEncoding(GEncoding* inEncoding)
{
    if (inEncoding == fEncoding.Get())
        return;
    DetectEncoding(inEncoding);
}

void GBin2TextStream::DetectEncoding(GEncoding* inEncoding)
{
    const bool bigEndianMachine = PSystem::GetMachineByteOrder() == 1;
    GEncoding* chosen = inEncoding;
    bool swap = false;
    int32_t width = 1;
    GBuffer mark;

    if (inEncoding != nullptr) {
        width = GB2TLocal::InEncoding("A", inEncoding).GetLength() == 2 ? 2 : 1;
        if (width == 2) {
            const int32_t read = fSource->Read(mark, 2);
            if (GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkLittleEndian, 2))
                swap = bigEndianMachine;
            else if (GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkBigEndian, 2))
                swap = !bigEndianMachine;
            else
                PushBack(read);
        } else if (GUTF8Encoding::GetInstance() != nullptr
                   && inEncoding->IsOfType(GUTF8Encoding::GetInstance()->GetASCIIDescription())) {
            const int32_t read = fSource->Read(mark, 3);
            if (!GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkUTF8, 3))
                PushBack(read);
        }
    } else {
        int32_t read = fSource->Read(mark, 2);
        if (read < 1) {
            chosen = GPlatformEncoding::GetInstance();
        } else if (GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkLittleEndian, 2)) {
            chosen = GUnicodeEncoding::GetInstance();
            width = 2;
            swap = bigEndianMachine;
        } else if (GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkBigEndian, 2)) {
            chosen = GUnicodeEncoding::GetInstance();
            width = 2;
            swap = !bigEndianMachine;
        } else {
            PushBack(read);
            read = fSource->Read(mark, 3);
            if (GB2TLocal::HasBytes(mark, read, GB2TLocal::cMarkUTF8, 3)) {
                chosen = GUTF8Encoding::GetInstance();
            } else {
                PushBack(read);
                chosen = GPlatformEncoding::GetInstance();
            }
        }
    }
    if (chosen == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);

    fEncoding = chosen;
    fCharWidth = width;
    fIs16Bit = width == 2;
    fSwapBytes = swap;
    BuildCharacterSets();
}

void GBin2TextStream::BuildCharacterSets()
{
    const GEncoding* encoding = fEncoding.Get();
    fWhitespace = GB2TLocal::InEncoding(" \t\n\r", encoding);
    fBlanks = GB2TLocal::InEncoding(" \t", encoding);
    fLineTerminators = GB2TLocal::InEncoding("\n\r", encoding);
    fQuote = GB2TLocal::InEncoding("\"", encoding);
    fCarriageReturn = GB2TLocal::InEncoding("\r", encoding);
    fLineFeed = GB2TLocal::InEncoding("\n", encoding);

    fLeadBytes.Find(encoding, fIs16Bit);
}

// ---- Chunks and code units ------------------------------------------------------

void GBin2TextStream::PushBack(int32_t inCount)
{
    if (inCount <= 0)
        return;
    if (fSource->Unread(inCount) != inCount)
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
}

int32_t GBin2TextStream::ReadChunk(int32_t inSize)
{
    const int32_t read = fSource->Read(fScratch, inSize);
    if (read > 1 && fIs16Bit && fSwapBytes) {
        unsigned char* bytes = fScratch.GetWritePtr();
        const int32_t whole = fScratch.GetLength() & ~1;
        for (int32_t i = 0; i < whole; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    return read;
}

unsigned short GBin2TextStream::UnitAt(const GBuffer& inText, int32_t inIndex) const
{
    return fIs16Bit ? inText.GetWordAt(inIndex) : inText[inIndex];
}

int32_t GBin2TextStream::FindInChunk(const GBuffer& inSet, bool inMember) const
{
    if (fIs16Bit) {
        const unsigned short* set = inSet;
        const int32_t count = inSet.GetLength() / 2;
        return inMember ? fScratch.FindFirstOccurrence(set, count) : fScratch.FindFirstNonOccurrence(set, count);
    }
    const unsigned char* set = inSet;
    const int32_t count = inSet.GetLength();
    return inMember ? fScratch.FindFirstOccurrence(set, count) : fScratch.FindFirstNonOccurrence(set, count);
}

void GBin2TextStream::AppendUnit(GBuffer& ioText, unsigned short inUnit) const
{
    GB2TLocal::AppendUnit(ioText, inUnit, fCharWidth);
}

void GBin2TextStream::AppendEscaped(GBuffer& ioText, unsigned short inUnit, int32_t inCharWidth, bool inCR, bool inLF)
{
    const auto append = [&ioText, inCharWidth](unsigned short inOne) {
        GB2TLocal::AppendUnit(ioText, inOne, inCharWidth);
    };
    switch (inUnit) {
    case GB2TLocal::cDoubleQuote:
    case GB2TLocal::cApostrophe:
    case GB2TLocal::cBackslash:
        append(inUnit);
        break;
    case 't':
        append(GB2TLocal::cTab);
        break;
    case 'n':
        if (inCR)
            append(GB2TLocal::cCR);
        if (inLF)
            append(GB2TLocal::cLF);
        break;
    default:
        append(GB2TLocal::cBackslash);
        append(inUnit);
        break;
    }
}

bool GBin2TextStream::ReadUnit(unsigned short& outUnit)
{
    const int32_t read = fSource->Read(fUnit, fCharWidth);
    if (read < fCharWidth) {
        PushBack(read);
        return false;
    }
    outUnit = fIs16Bit ? fUnit.GetWordAt(0) : fUnit[0];
    if (fIs16Bit && fSwapBytes)
        outUnit = static_cast<unsigned short>((outUnit >> 8) | (outUnit << 8));
    return true;
}

// ---- Skipping ------------------------------------------------------------------

int32_t GBin2TextStream::SkipSet(const GBuffer& inSet)
{
    const int32_t chunk = fIs16Bit ? GB2TLocal::cSkipChunk16 : GB2TLocal::cSkipChunk8;
    int32_t skipped = 0;
    for (;;) {
        const int32_t read = ReadChunk(chunk);
        if (read < 1)
            break;
        const int32_t index = FindInChunk(inSet, false);
        if (index >= 0) {
            // The first unit outside the set and everything after it (an odd
            // byte too) go back.
            PushBack(read - index * fCharWidth);
            return skipped + index;
        }
        skipped += read / fCharWidth;
    }
    return skipped;
}

int32_t GBin2TextStream::SkipWhitespace(bool inLineEndsToo)
{
    return SkipSet(inLineEndsToo ? fWhitespace : fBlanks);
}

int32_t GBin2TextStream::SkipChars(const GString& inChars)
{
    GBuffer set;
    inChars.GetBuffer(set, fEncoding.Get());
    return SkipSet(set);
}

// ---- Reading up to a terminator ----------------------------------------------------

bool GBin2TextStream::ReadTillSet(const GBuffer& inSet, GString& outText)
{
    const int32_t chunk = fIs16Bit ? GB2TLocal::cReadChunk16 : GB2TLocal::cReadChunk8;
    GBuffer collected;
    bool delivered = false;
    for (;;) {
        const int32_t read = ReadChunk(chunk);
        if (read < 1)
            break;
        delivered = true;
        const int32_t index = FindInChunk(inSet, true);
        if (index >= 0) {
            PushBack(read - index * fCharWidth);
            collected.AppendByteArray(fScratch.GetRawData(), index * fCharWidth);
            break;
        }
        // An odd last byte of 16-bit text is not a character.
        collected.AppendByteArray(fScratch.GetRawData(), (read / fCharWidth) * fCharWidth);
    }
    if (GString::AreCompatible(collected, fEncoding.Get()))
        outText.Set(collected, fEncoding.Get());
    else
        outText.Clear();
    return delivered;
}

bool GBin2TextStream::ReadTillTerminator(const GString& inTerminators, GString& outText)
{
    GBuffer set;
    inTerminators.GetBuffer(set, fEncoding.Get());
    return ReadTillSet(set, outText);
}

bool GBin2TextStream::ReadLine(GString& outText)
{
    if (!ReadTillSet(fLineTerminators, outText))
        return false;
    const unsigned short cr = fCarriageReturn.GetLength() >= fCharWidth ? UnitAt(fCarriageReturn, 0)
                                                                         : GB2TLocal::cCR;
    const unsigned short lf = fLineFeed.GetLength() >= fCharWidth ? UnitAt(fLineFeed, 0) : GB2TLocal::cLF;
    unsigned short unit = 0;
    if (ReadUnit(unit)) {
        if (unit == cr) {
            unsigned short next = 0;
            if (ReadUnit(next) && next != lf)
                PushBack(fCharWidth);
        } else if (unit != lf) {
            PushBack(fCharWidth);
        }
    }
    return true;
}

bool GBin2TextStream::ReadString(GString& outText)
{
    SkipWhitespace(true);
    return ReadTillSet(fWhitespace, outText);
}

int32_t GBin2TextStream::Read(int32_t inCount, GString& outText)
{
    // The byte count is kept within 32 bits (whole units in 16-bit mode).
    const int64_t wanted = std::min<int64_t>(int64_t(std::max(inCount, 0)) * fCharWidth, INT32_MAX & ~1);
    GBuffer bytes;
    const int32_t read = fSource->Read(bytes, static_cast<int32_t>(wanted));
    if (read < 1)
        return read < 0 ? -1 : 0;
    if (fIs16Bit) {
        bytes.SetLength(bytes.GetLength() & ~1);
        if (fSwapBytes) {
            unsigned char* data = bytes.GetWritePtr();
            for (int32_t i = 0; data != nullptr && i < bytes.GetLength(); i += 2)
                std::swap(data[i], data[i + 1]);
        }
    }
    outText.Set(bytes, fEncoding.Get());
    return read / fCharWidth;
}

// ---- Quoted strings ----------------------------------------------------------------

bool GBin2TextStream::ReadQuotedString(GString& outText)
{
    outText.Clear();
    return fIs16Bit ? ReadQuotedWords(outText) : ReadQuotedBytes(outText);
}

bool GBin2TextStream::ReadQuotedBytes(GString& outText)
{
    return ReadQuoted(outText);
}

bool GBin2TextStream::ReadQuotedWords(GString& outText)
{
    return ReadQuoted(outText);
}

bool GBin2TextStream::ReadQuoted(GString& outText)
{
    unsigned short unit = 0;
    if (!ReadUnit(unit))
        return false;
    if (unit != GB2TLocal::cDoubleQuote) {
        PushBack(fCharWidth);
        return false;
    }

    fCollected.Clear();
    const int32_t chunk = fIs16Bit ? GB2TLocal::cReadChunk16 : GB2TLocal::cReadChunk8;
    bool escaped = false;
    bool trail = false;  // the next byte is the second of a two-byte character
    bool closed = false;
    while (!closed) {
        const int32_t read = ReadChunk(chunk);
        if (read < 1)
            break;
        const int32_t units = read / fCharWidth;
        const unsigned char* bytes = fScratch.GetRawData();
        // Plain units are appended a run at a time: from runStart up to the
        // next backslash or quote.
        int32_t runStart = 0;
        for (int32_t i = 0; i < units; ++i) {
            if (fIs16Bit)
                std::memcpy(&unit, bytes + 2 * static_cast<int64_t>(i), sizeof unit);
            else
                unit = bytes[i];
            if (trail) {
                // The second byte of a two-byte character is text, never an
                // escape. No code page has the double quote as a second byte:
                // after a stray first byte it ends the string, as converting
                // the bytes reads it.
                trail = false;
                if (unit != GB2TLocal::cDoubleQuote)
                    continue;
            } else if (fLeadBytes.Has(unit)) {
                trail = true;
                if (!escaped)
                    continue;
            }
            if (!escaped && unit != GB2TLocal::cBackslash && unit != GB2TLocal::cDoubleQuote)
                continue;
            fCollected.AppendByteArray(bytes + runStart * fCharWidth, (i - runStart) * fCharWidth);
            runStart = i + 1;
            if (escaped) {
                escaped = false;
                AppendEscaped(fCollected, unit, fCharWidth, fLineEndNeedsCR, fLineEndNeedsLF);
            } else if (unit == GB2TLocal::cBackslash) {
                escaped = true;
            } else {
                // The closing quote: what follows it (an odd byte too) goes
                // back.
                PushBack(read - (i + 1) * fCharWidth);
                closed = true;
                break;
            }
        }
        if (!closed)
            fCollected.AppendByteArray(bytes + runStart * fCharWidth, (units - runStart) * fCharWidth);
    }
    // A backslash that ended the source is kept as it is.
    if (escaped)
        AppendUnit(fCollected, GB2TLocal::cBackslash);
    outText.Set(fCollected, fEncoding.Get());
    return closed;
}
