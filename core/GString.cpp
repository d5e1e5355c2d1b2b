// GString: construction, stored form, conversion, comparison, editing and
// searching. Numbers live in GStringNumbers.cpp, parameter substitution in
// GStringSubstitute.cpp.
#include "core/GString.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GStringCoreLocal {

// 16-bit units held by inUnits bytes, as a byte count that stays inside 32
// bits (callers pass lengths a string may hold; larger ones are clamped).
int32_t UnitsToBytes(int64_t inUnits)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(inUnits, INT32_MIN / 2) * 2, INT32_MAX));
}

// The descriptions of the encodings whose byte validity AreCompatible checks.
const char* const cCheckedEncodings[] = {
    "ASCIIEncoding", "MacRomanEncoding", "PDFDocEncoding",
    "UTF-8Encoding", "UnicodeEncoding",  "WinAnsiEncoding",
};

bool IsCheckedEncoding(const GBuffer& inDescription)
{
    for (const char* name : cCheckedEncodings) {
        const size_t length = std::strlen(name);
        if (static_cast<size_t>(inDescription.GetLength()) == length
            && std::memcmp(inDescription.GetPtr(), name, length) == 0)
            return true;
    }
    return false;
}

// Units mapped per call of the system's case mapping: the text is copied
// through an aligned work area of this size.
const int32_t cCaseChunk = 256;

}  // namespace GStringCoreLocal
}  // namespace

const GString GString::cEmptyString;

// ---------------------------------------------------------------------------
// Installed encodings

namespace {
namespace GStringCoreLocal {

// An encoding argument or target must be an installed encoding.
[[noreturn]] void ThrowNoEncoding()
{
    throw GSimpleException(GMessageIDs::cGeneralException);
}

GUnicodeEncoding* RequireUnicode()
{
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr)
        ThrowNoEncoding();
    return unicode;
}

GASCIIEncoding* RequireASCII()
{
    GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    if (ascii == nullptr)
        ThrowNoEncoding();
    return ascii;
}

}  // namespace GStringCoreLocal
}  // namespace

bool GString::IsUnicode() const
{
    const GEncoding* encoding = fEncoding.Get();
    return encoding != nullptr && encoding == GUnicodeEncoding::GetInstance();
}

// ---------------------------------------------------------------------------
// Construction and assignment

GString::GString() = default;

GString::GString(const char* inText)
{
    GASCIIEncoding* ascii = GStringCoreLocal::RequireASCII();
    if (inText != nullptr)
        fBytes = inText;
    fEncoding = ascii;
}

GString::GString(const char* inText, const GEncoding* inEncoding, bool inNormalize)
{
    Set(inText, inEncoding, inNormalize);
}

GString::GString(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding, bool inNormalize)
{
    Set(inBytes, inLength, inEncoding, inNormalize);
}

GString::GString(const GBuffer& inBytes, const GEncoding* inEncoding, bool inNormalize)
{
    Set(inBytes, inEncoding, inNormalize);
}

GString::GString(const GString& inOther) : fBytes(inOther.fBytes), fEncoding(inOther.fEncoding) {}

GString::GString(GString&& ioOther) noexcept
    : fBytes(std::move(ioOther.fBytes)), fEncoding(std::move(ioOther.fEncoding))
{
}

GString::~GString() = default;

GString& GString::operator=(const GString& inOther)
{
    if (this != &inOther) {
        fBytes = inOther.fBytes;
        fEncoding = inOther.fEncoding;
    }
    return *this;
}

GString& GString::operator=(GString&& ioOther) noexcept
{
    if (this != &ioOther) {
        fBytes = std::move(ioOther.fBytes);
        fEncoding = std::move(ioOther.fEncoding);
    }
    return *this;
}

void GString::Set(const char* inText, const GEncoding* inEncoding, bool inNormalize)
{
    if (inEncoding == nullptr)
        GStringCoreLocal::ThrowNoEncoding();
    const unsigned char* text = reinterpret_cast<const unsigned char*>(inText);
    SetBytes(text, text == nullptr ? 0 : inEncoding->GetLength(text), inEncoding, inNormalize);
}

void GString::Set(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding, bool inNormalize)
{
    SetBytes(inBytes, inLength, inEncoding, inNormalize);
}

void GString::Set(const GBuffer& inBytes, const GEncoding* inEncoding, bool inNormalize)
{
    if (inEncoding == nullptr)
        GStringCoreLocal::ThrowNoEncoding();
    // Buffer copy rules: borrowed static bytes stay borrowed until written.
    fBytes = inBytes;
    fEncoding = const_cast<GEncoding*>(inEncoding);
    Normalize(inNormalize);
}

void GString::SetBytes(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding, bool inNormalize)
{
    if (inEncoding == nullptr)
        GStringCoreLocal::ThrowNoEncoding();
    fBytes.Set(inBytes, std::max(inLength, 0));
    fEncoding = const_cast<GEncoding*>(inEncoding);
    Normalize(inNormalize);
}

void GString::Clear()
{
    fBytes.Clear();
    fEncoding.Reset();
}

// ---------------------------------------------------------------------------
// Stored form and conversion

const GBuffer& GString::GetEncodingName() const
{
    if (!fEncoding.IsNull())
        return fEncoding->GetASCIIDescription();
    static const GBuffer sNullName = [] {
        GBuffer name;
        name.SetFromStatic("NULL");
        return name;
    }();
    return sNullName;
}

void GString::EnsureUnicode() const
{
    GUnicodeEncoding* unicode = GStringCoreLocal::RequireUnicode();
    if (fEncoding.Get() == unicode)
        return;
    if (!fEncoding.IsNull()) {
        // The result is not looked at: replaced characters stay replaced and
        // after invalid input the text converted before the stop remains.
        GBuffer converted;
        fEncoding->ConvertTo(fBytes, unicode, converted);
        unicode->EnsureComposedUnicode(converted);
        fBytes.Swap(converted);
    }
    fEncoding = unicode;
}

void GString::Normalize(bool inNormalize)
{
    if (inNormalize) {
        if (!fEncoding.IsNull())
            fEncoding->Normalize(fBytes);
        return;
    }
    if (IsUnicode())
        return;
    // The exact code units: converted without composition.
    GUnicodeEncoding* unicode = GStringCoreLocal::RequireUnicode();
    if (!fEncoding.IsNull()) {
        GBuffer converted;
        fEncoding->ConvertTo(fBytes, unicode, converted);
        fBytes.Swap(converted);
    }
    fEncoding = unicode;
}

int32_t GString::GetBuffer(GBuffer& outBuffer, const GEncoding* inTarget) const
{
    if (inTarget == nullptr)
        GStringCoreLocal::ThrowNoEncoding();
    if (fEncoding.IsNull()) {
        outBuffer.Clear();
        return GEncoding::cLossless;
    }
    if (fEncoding.Get() == inTarget) {
        outBuffer = fBytes;
        return GEncoding::cLossless;
    }
    outBuffer.Clear();
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode != nullptr && inTarget == unicode) {
        const int32_t result = unicode->ConvertFrom(fBytes, fEncoding.Get(), outBuffer);
        unicode->EnsureComposedUnicode(outBuffer);
        return result;
    }
    return inTarget->ConvertFrom(fBytes, fEncoding.Get(), outBuffer);
}

GBuffer GString::GetBuffer(const GEncoding* inTarget) const
{
    GBuffer result;
    GetBuffer(result, inTarget);
    return result;
}

void GString::GetUnicodeCopy(GBuffer& outUnits) const
{
    GetBuffer(outUnits, GStringCoreLocal::RequireUnicode());
}

bool GString::AreCompatible(const GBuffer& inBytes, const GEncoding* inEncoding)
{
    if (inEncoding == nullptr)
        return false;
    if (!GStringCoreLocal::IsCheckedEncoding(inEncoding->GetASCIIDescription()))
        return true;
    GBuffer units;
    return GStringCoreLocal::RequireUnicode()->ConvertFrom(inBytes, inEncoding, units) == GEncoding::cLossless;
}

// ---------------------------------------------------------------------------
// Comparison and hashing

namespace {
namespace GStringCoreLocal {

// The UTF-16 form of a string without changing it: its own bytes when it is
// UTF-16, else a composed copy in ioTemp.
const GBuffer& GetUnicodeView(const GString& inString, GBuffer& ioTemp)
{
    GUnicodeEncoding* unicode = RequireUnicode();
    if (inString.GetEncoding().Get() == unicode)
        return inString.GetEncodedBuffer();
    inString.GetBuffer(ioTemp, unicode);
    return ioTemp;
}

}  // namespace GStringCoreLocal
}  // namespace

bool operator==(const GString& inFirst, const GString& inSecond)
{
    // The same encoding object (or both without one): the bytes decide.
    if (inFirst.fEncoding.Get() == inSecond.fEncoding.Get())
        return inFirst.fBytes == inSecond.fBytes;
    GBuffer first;
    GBuffer second;
    return GStringCoreLocal::GetUnicodeView(inFirst, first) == GStringCoreLocal::GetUnicodeView(inSecond, second);
}

bool operator<(const GString& inFirst, const GString& inSecond)
{
    // Unsigned bytes of the little-endian forms: the low byte of a unit
    // counts before its high byte.
    GBuffer first;
    GBuffer second;
    return GStringCoreLocal::GetUnicodeView(inFirst, first) < GStringCoreLocal::GetUnicodeView(inSecond, second);
}

bool GString::IsLessThan(const GString& inFirst, const GString& inSecond)
{
    return inFirst < inSecond;
}

bool GString::IsLessThanIgnoreCase(const GString& inFirst, const GString& inSecond)
{
    GString first(inFirst);
    GString second(inSecond);
    first.ToLower();
    second.ToLower();
    return first < second;
}

uint32_t GString::GetHash() const
{
    GBuffer temp;
    return GStringCoreLocal::GetUnicodeView(*this, temp).GetHash();
}

// ---------------------------------------------------------------------------
// Length and units

int32_t GString::GetLength() const
{
    EnsureUnicode();
    return fBytes.GetLength() / 2;
}

unsigned short GString::operator[](int32_t inIndex) const
{
    EnsureUnicode();
    return fBytes.GetWordAt(inIndex);
}

void GString::SetChar(int32_t inIndex, unsigned short inUnit)
{
    EnsureUnicode();
    fBytes.SetWordAt(inIndex, inUnit);
}

void GString::SetLength(int32_t inLength)
{
    EnsureUnicode();
    fBytes.SetLength(GStringCoreLocal::UnitsToBytes(inLength));
}

// ---------------------------------------------------------------------------
// Editing

GString& GString::operator+=(const GString& inOther)
{
    if (fEncoding.IsNull() || fBytes.IsEmpty()) {
        *this = inOther;
        return *this;
    }
    if (inOther.fEncoding.IsNull() || inOther.fBytes.IsEmpty())
        return *this;
    if (fEncoding.Get() == inOther.fEncoding.Get()) {
        fBytes += inOther.fBytes;
        return *this;
    }
    if (IsUnicode()) {
        GBuffer units;
        inOther.GetUnicodeCopy(units);
        fBytes += units;
        return *this;
    }
    if (inOther.IsUnicode()) {
        EnsureUnicode();
        fBytes += inOther.fBytes;
        return *this;
    }
    GBuffer units;
    inOther.GetUnicodeCopy(units);
    EnsureUnicode();
    fBytes += units;
    return *this;
}

GString& GString::operator+=(unsigned short inUnit)
{
    EnsureUnicode();
    fBytes += inUnit;
    return *this;
}

const GString operator+(const GString& inFirst, const GString& inSecond)
{
    GString result(inFirst);
    result += inSecond;
    return result;
}

void GString::Insert(int32_t inPosition, const GString& inOther)
{
    EnsureUnicode();
    GBuffer units;
    inOther.GetUnicodeCopy(units);
    fBytes.Replace(GStringCoreLocal::UnitsToBytes(inPosition), 0, units);
}

void GString::Insert(int32_t inPosition, unsigned short inUnit)
{
    EnsureUnicode();
    if (inPosition < 0 || inPosition > fBytes.GetLength() / 2)
        return;
    fBytes.ReplaceByteArray(2 * inPosition, 0, reinterpret_cast<const unsigned char*>(&inUnit), 2);
}

void GString::Remove(int32_t inStart, int32_t inCount)
{
    EnsureUnicode();
    fBytes.Remove(GStringCoreLocal::UnitsToBytes(inStart), GStringCoreLocal::UnitsToBytes(inCount));
}

bool GString::Replace(int32_t inStart, const GString& inFind, const GString& inWith)
{
    if (inFind.IsEmpty())
        return false;
    EnsureUnicode();
    inFind.EnsureUnicode();
    inWith.EnsureUnicode();
    // Copies: either argument may be this very string.
    const GBuffer find(inFind.fBytes);
    const GBuffer with(inWith.fBytes);
    // Text that converted to nothing matches everywhere: nothing to replace.
    if (find.GetLength() < 2)
        return false;
    const int32_t withUnits = with.GetLength() / 2;
    bool replaced = false;
    int32_t position = fBytes.FindSubBuffer(find, std::max(inStart, 0), true);
    while (position >= 0) {
        fBytes.Replace(2 * position, find.GetLength(), with);
        replaced = true;
        const int64_t next = int64_t(position) + withUnits;
        if (next > fBytes.GetLength() / 2)
            break;
        position = fBytes.FindSubBuffer(find, static_cast<int32_t>(next), true);
    }
    return replaced;
}

bool GString::Replace(int32_t inStart, unsigned short inFind, unsigned short inWith)
{
    EnsureUnicode();
    bool replaced = false;
    const int32_t units = fBytes.GetLength() / 2;
    for (int32_t i = std::max(inStart, 0); i < units; ++i) {
        if (fBytes.GetWordAt(i) == inFind) {
            fBytes.SetWordAt(i, inWith);
            replaced = true;
        }
    }
    return replaced;
}

void GString::ToUpper()
{
    MapCase(true);
}

void GString::ToLower()
{
    MapCase(false);
}

void GString::MapCase(bool inUpper)
{
    if (fEncoding.IsNull() || fBytes.IsEmpty())
        return;
    EnsureUnicode();
    // The Windows layer's fixed 16-bit case mapping, not the C runtime's
    // towupper/towlower: on Linux those depend on the process locale and work
    // on 32-bit wchar_t, so the same text would map differently from host to
    // host. Surrogate halves map to themselves.
    const int32_t units = fBytes.GetLength() / 2;
    unsigned char* bytes = fBytes.GetWritePtr();
    WCHAR work[GStringCoreLocal::cCaseChunk];
    for (int32_t done = 0; done < units;) {
        const int32_t count = std::min(units - done, GStringCoreLocal::cCaseChunk);
        std::memcpy(work, bytes + 2 * int64_t(done), 2 * size_t(count));
        if (inUpper)
            CharUpperBuffW(work, static_cast<DWORD>(count));
        else
            CharLowerBuffW(work, static_cast<DWORD>(count));
        std::memcpy(bytes + 2 * int64_t(done), work, 2 * size_t(count));
        done += count;
    }
}

// ---------------------------------------------------------------------------
// Searching and substrings

int32_t GString::Find(const GString& inText, int32_t inStart) const
{
    EnsureUnicode();
    GBuffer pattern;
    inText.GetUnicodeCopy(pattern);
    return fBytes.FindSubBuffer(pattern, std::max(inStart, 0), true);
}

int32_t GString::FindFirst(unsigned short inUnit, int32_t inStart) const
{
    EnsureUnicode();
    return fBytes.FindFirstOccurrence(inUnit, std::max(inStart, 0));
}

int32_t GString::FindFirst(const unsigned short* inUnits, int32_t inCount, int32_t inStart) const
{
    EnsureUnicode();
    return fBytes.FindFirstOccurrence(inUnits, inCount, std::max(inStart, 0));
}

int32_t GString::FindFirstNot(unsigned short inUnit, int32_t inStart) const
{
    EnsureUnicode();
    return fBytes.FindFirstNonOccurrence(&inUnit, 1, std::max(inStart, 0));
}

int32_t GString::FindFirstNot(const unsigned short* inUnits, int32_t inCount, int32_t inStart) const
{
    EnsureUnicode();
    return fBytes.FindFirstNonOccurrence(inUnits, inCount, std::max(inStart, 0));
}

int32_t GString::FindLast(unsigned short inUnit, int32_t inEnd) const
{
    EnsureUnicode();
    return fBytes.FindLastOccurrence(inUnit, inEnd);
}

GString GString::GetSubstring(int32_t inStart, int32_t inLength) const
{
    GString result;
    GetSubstring(result, inStart, inLength);
    GStringCoreLocal::RequireUnicode()->Normalize(result.fBytes);
    return result;
}

void GString::GetSubstring(GString& outString, int32_t inStart, int32_t inLength) const
{
    EnsureUnicode();
    GBuffer units;
    fBytes.GetSubBuffer(units, GStringCoreLocal::UnitsToBytes(std::max(inStart, 0)),
                        inLength < 0 ? -1 : GStringCoreLocal::UnitsToBytes(inLength));
    outString.fBytes.Swap(units);
    outString.fEncoding = fEncoding;
}
