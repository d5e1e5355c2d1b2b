#include "io/GUTF8Encoding.h"
#include "core/GStaticBuffer.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "core/GCharCode.h"
#include "core/GException.h"
#include "io/GUnicodeEncoding.h"

GSharedObject<GUTF8Encoding> GUTF8Encoding::sUTF8Encoding;

namespace {
namespace GUTF8EncodingLocal {

// The longest text a buffer holds (its storage keeps two terminator bytes).
constexpr int64_t cMaxBufferLength = INT32_MAX - 2;

// Room for inLength bytes of output in the emptied buffer; a text that no
// buffer can hold is an allocation failure.
unsigned char* PrepareOutput(GBuffer& outTarget, int64_t inLength)
{
    if (inLength > cMaxBufferLength)
        throw GMemoryException();
    outTarget.SetLength(static_cast<int32_t>(inLength));
    return outTarget.GetWritePtr();
}

bool IsContinuation(unsigned char inByte)
{
    return (inByte & 0xC0) == 0x80;
}

// Writes one UTF-16 unit in machine order at unit position ioCount.
void PutUnit(unsigned char* outText, int32_t& ioCount, uint16_t inUnit)
{
    std::memcpy(outText + 2 * static_cast<int64_t>(ioCount), &inUnit, sizeof inUnit);
    ++ioCount;
}

// The top and the lowest bit of each of eight bytes.
constexpr uint64_t cHighBits = 0x8080808080808080ull;
constexpr uint64_t cLowBits = 0x0101010101010101ull;

// Four bytes (read little-endian) as four 16-bit units in one word.
inline uint64_t Widen(uint32_t inBytes)
{
    uint64_t word = inBytes;
    word = (word | word << 16) & 0x0000FFFF0000FFFFull;
    return (word | word << 8) & 0x00FF00FF00FF00FFull;
}

// UTF-8 bytes into UTF-16 units; see GUTF8Encoding::ConvertTo.
int32_t Decode(const GBuffer& inSource, GBuffer& outTarget)
{
    outTarget.Clear();
    const int32_t length = inSource.GetLength();
    if (length <= 0)
        return GEncoding::cLossless;
    // Every byte gives at most one unit (a four-byte sequence gives two).
    unsigned char* out = PrepareOutput(outTarget, 2 * static_cast<int64_t>(length));
    const unsigned char* in = inSource.GetRawData();
    int32_t units = 0;
    int32_t result = GEncoding::cLossless;
    int32_t i = 0;
    while (i < length) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            // Runs of ASCII go eight bytes at a time, widened as a block.
            if (i + 8 <= length) {
                uint64_t word;
                std::memcpy(&word, in + i, sizeof word);
                if ((word & cHighBits) == 0) {
                    if (((word - cLowBits) & ~word & cHighBits) != 0)
                        result = GEncoding::cReplaced;  // one of the bytes is zero
                    const uint64_t wide[2] = {Widen(static_cast<uint32_t>(word)),
                                              Widen(static_cast<uint32_t>(word >> 32))};
                    std::memcpy(out + 2 * static_cast<int64_t>(units), wide, sizeof wide);
                    units += 8;
                    i += 8;
                    continue;
                }
            }
            // A zero byte is kept as a character, but the text cannot travel
            // as a C string.
            if (lead == 0)
                result = GEncoding::cReplaced;
            PutUnit(out, units, lead);
            i += 1;
        } else if ((lead & 0xF0) == 0xE0) {
            // Both following bytes are continuations when each, its top bit
            // flipped, is below 0x40: one test for the two.
            if (i + 2 >= length || ((in[i + 1] ^ 0x80) | (in[i + 2] ^ 0x80)) >= 0x40)
                break;
            PutUnit(out, units,
                    static_cast<uint16_t>((lead & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F)));
            i += 3;
        } else if ((lead & 0xE0) == 0xC0) {
            if (i + 1 >= length || !IsContinuation(in[i + 1]))
                break;
            PutUnit(out, units, static_cast<uint16_t>((lead & 0x1F) << 6 | (in[i + 1] & 0x3F)));
            i += 2;
        } else if ((lead & 0xF8) == 0xF0) {
            // The four-byte form of the characters beyond U+FFFF, which Qt
            // and most other writers produce: one surrogate pair. Only
            // U+10000 .. U+10FFFF: overlong and out-of-range four-byte
            // forms stay invalid.
            if (i + 3 >= length || !IsContinuation(in[i + 1]) || !IsContinuation(in[i + 2])
                || !IsContinuation(in[i + 3]))
                break;
            const uint32_t character = static_cast<uint32_t>(lead & 0x07) << 18
                                       | static_cast<uint32_t>(in[i + 1] & 0x3F) << 12
                                       | static_cast<uint32_t>(in[i + 2] & 0x3F) << 6
                                       | static_cast<uint32_t>(in[i + 3] & 0x3F);
            if (character < 0x10000 || character > 0x10FFFF)
                break;
            const uint32_t offset = character - 0x10000;
            PutUnit(out, units, static_cast<uint16_t>(0xD800 | offset >> 10));
            PutUnit(out, units, static_cast<uint16_t>(0xDC00 | (offset & 0x3FF)));
            i += 4;
        } else {
            // A stray continuation byte or a lead byte of no known form.
            break;
        }
    }
    outTarget.SetLength(units * 2);
    return i < length ? GEncoding::cInvalidSource : result;
}

// UTF-16 units into UTF-8, one sequence per unit (a surrogate is written as
// a three-byte sequence of its own, as the printer-processor peer reads it).
void Encode(const GBuffer& inSource, GBuffer& outTarget)
{
    outTarget.Clear();
    const int32_t units = inSource.GetLength() / 2;
    if (units <= 0)
        return;
    unsigned char* out = PrepareOutput(outTarget, 3 * static_cast<int64_t>(units));
    const unsigned char* in = inSource.GetRawData();
    int32_t written = 0;
    for (int32_t i = 0; i < units; ++i) {
        uint16_t unit;
        std::memcpy(&unit, in + 2 * static_cast<int64_t>(i), sizeof unit);  // machine order
        if (unit < 0x80) {
            out[written++] = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            out[written++] = static_cast<unsigned char>(0xC0 | unit >> 6);
            out[written++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else {
            out[written++] = static_cast<unsigned char>(0xE0 | unit >> 12);
            out[written++] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
            out[written++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        }
    }
    outTarget.SetLength(written);
}

}  // namespace GUTF8EncodingLocal
}  // namespace

const GBuffer GUTF8Encoding::sASCIIDescription = MakeStaticBuffer("UTF-8Encoding");

GUTF8Encoding* GUTF8Encoding::GetInstance()
{
    return sUTF8Encoding.Get();
}

void GUTF8Encoding::SetInstance(GUTF8Encoding* inEncoding)
{
    sUTF8Encoding = inEncoding;
}

int32_t GUTF8Encoding::ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                                   GBuffer& outTarget) const
{
    if (inSourceEncoding == nullptr) {
        outTarget.Clear();
        return cInvalidSource;
    }
    // UTF-16 text is its own UTF-16 form (a plain UTF-16 encoding's
    // conversion is a copy): it is written out without that copy.
    if (typeid(*inSourceEncoding) == typeid(GUnicodeEncoding)) {
        if (&inSource == &outTarget) {
            const GBuffer source(inSource);
            GUTF8EncodingLocal::Encode(source, outTarget);
        } else {
            GUTF8EncodingLocal::Encode(inSource, outTarget);
        }
        return cLossless;
    }
    GBuffer units;
    const int32_t result = inSourceEncoding->ConvertTo(inSource, GUnicodeEncoding::GetInstance(), units);
    if ((result & cInvalidSource) != 0) {
        outTarget.Clear();
        return result;
    }
    GUTF8EncodingLocal::Encode(units, outTarget);
    return result;
}

int32_t GUTF8Encoding::ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*, GBuffer& outTarget) const
{
    if (&inSource == &outTarget) {
        const GBuffer source(inSource);
        return GUTF8EncodingLocal::Decode(source, outTarget);
    }
    return GUTF8EncodingLocal::Decode(inSource, outTarget);
}

bool GUTF8Encoding::GetGlyphName(const GCharCode& inCode, GBuffer& outName) const
{
    outName.Clear();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr)
        return false;
    GBuffer bytes;
    inCode.Get(bytes);
    GBuffer units;
    if (GUTF8EncodingLocal::Decode(bytes, units) != cLossless)
        return false;
    GCharCode character;
    character.SetUnicode(units);
    return unicode->GetGlyphName(character, outName);
}

void GUTF8Encoding::GetCharCode(const GBuffer& inName, GCharCode& outCode) const
{
    outCode.Clear();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr)
        return;
    GCharCode character;
    unicode->GetCharCode(inName, character);
    if (character.GetLength() != 2)
        return;
    GBuffer units;
    character.GetUnicode(units);
    GBuffer bytes;
    ConvertFrom(units, unicode, bytes);
    outCode.Set(bytes);
}

const GBuffer& GUTF8Encoding::GetASCIIDescription() const
{
    return sASCIIDescription;
}
