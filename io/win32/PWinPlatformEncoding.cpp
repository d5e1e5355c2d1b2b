#include "io/win32/PWinPlatformEncoding.h"
#include "core/GStaticBuffer.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {
namespace PWinPlatformEncodingLocal {

constexpr int32_t cShiftJISCodePage = 932;
const char cDescriptionPrefix[] = "WinPlatformEncoding_CodePage";

// The UTF-16 units of a buffer at an address aligned for them: the buffer's
// own bytes when they are aligned, else a copy kept in ioAligned.
const WCHAR* AlignedUnits(const GBuffer& inText, GBuffer& ioAligned)
{
    const unsigned char* bytes = inText.GetPtr();
    if ((reinterpret_cast<uintptr_t>(bytes) & (alignof(WCHAR) - 1)) == 0)
        return reinterpret_cast<const WCHAR*>(bytes);
    ioAligned.Set(bytes, inText.GetLength());
    return reinterpret_cast<const WCHAR*>(ioAligned.GetPtr());
}

}  // namespace PWinPlatformEncodingLocal
}  // namespace

PWinPlatformEncoding::PWinPlatformEncoding(int32_t inCodePage) : fCodePage(inCodePage)
{
    fDescription = PWinPlatformEncodingLocal::cDescriptionPrefix;
    fDescription += GBuffer(inCodePage);
}

PWinPlatformEncoding::~PWinPlatformEncoding() = default;

const GBuffer& PWinPlatformEncoding::GetASCIIDescription() const
{
    return fDescription;
}

bool PWinPlatformEncoding::IsLeadByte(unsigned char inByte) const
{
    return IsDBCSLeadByteEx(static_cast<UINT>(fCodePage), inByte) != FALSE;
}

// The strict conversion first; when the bytes are not valid in the code page
// the system's lenient conversion fills the target and the result is 4.
int32_t PWinPlatformEncoding::ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                                        GBuffer& outTarget) const
{
    outTarget.Clear();
    const int32_t count = inSource.GetLength();
    if (count == 0)
        return cLossless;
    // Each byte gives at most one unit in the code pages the system offers.
    outTarget.SetLength(count * 2);
    WCHAR* units = reinterpret_cast<WCHAR*>(outTarget.GetWritePtr());
    const char* bytes = reinterpret_cast<const char*>(inSource.GetPtr());
    // UTF-8 takes no composition flag: MB_PRECOMPOSED would make the call fail.
    const DWORD composed = static_cast<UINT>(fCodePage) == CP_UTF8 ? 0 : MB_PRECOMPOSED;
    int written = MultiByteToWideChar(static_cast<UINT>(fCodePage), MB_ERR_INVALID_CHARS | composed, bytes, count,
                                      units, count);
    if (written > 0) {
        outTarget.SetLength(written * 2);
        return cLossless;
    }
    written = MultiByteToWideChar(static_cast<UINT>(fCodePage), composed, bytes, count, units, count);
    outTarget.SetLength(written > 0 ? written * 2 : 0);
    return cInvalidSource;
}

int32_t PWinPlatformEncoding::ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const
{
    outTarget.Clear();
    const int32_t units = inSource.GetLength() / 2;
    if (units == 0)
        return cLossless;
    GBuffer aligned;
    const WCHAR* text = PWinPlatformEncodingLocal::AlignedUnits(inSource, aligned);
    const UINT codePage = static_cast<UINT>(fCodePage);
    // Two bytes per unit hold every double-byte code page; UTF-8 needs three
    // and takes neither a default character nor its flag.
    const bool utf8 = codePage == CP_UTF8;
    const int capacity = units * (utf8 ? 3 : 2);
    outTarget.SetLength(capacity);
    char* bytes = reinterpret_cast<char*>(outTarget.GetWritePtr());
    const char defaultCharacter[2] = {GetDefaultCharacter(), 0};
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(codePage, 0, text, units, bytes, capacity,
                                            utf8 ? nullptr : defaultCharacter, utf8 ? nullptr : &usedDefault);
    if (written <= 0) {
        outTarget.Clear();
        return cInvalidSource;
    }
    outTarget.SetLength(written);
    return usedDefault ? cReplaced : cLossless;
}

// The size first, then the folding from a copy of the text into the buffer.
// The buffer keeps its text when the system reports nothing to fold or fails.
GBuffer& PWinPlatformEncoding::ComposeUnicode(GBuffer& ioText) const
{
    const int32_t units = ioText.GetLength() / 2;
    if (units == 0)
        return ioText;
    GBuffer source;
    source.Set(ioText.GetPtr(), units * 2);
    const WCHAR* text = reinterpret_cast<const WCHAR*>(source.GetPtr());
    const int needed = FoldStringW(MAP_PRECOMPOSED, text, units, nullptr, 0);
    if (needed <= 0)
        return ioText;
    ioText.SetLength(needed * 2);
    const int written =
        FoldStringW(MAP_PRECOMPOSED, text, units, reinterpret_cast<WCHAR*>(ioText.GetWritePtr()), needed);
    if (written <= 0) {
        ioText.Swap(source);
        return ioText;
    }
    ioText.SetLength(written * 2);
    return ioText;
}

const GBuffer PWinShiftJISEncoding::sShiftJISDescription =
    MakeStaticBuffer("ShiftJISEncoding");

PWinShiftJISEncoding::PWinShiftJISEncoding() : PWinPlatformEncoding(PWinPlatformEncodingLocal::cShiftJISCodePage)
{
}

PWinShiftJISEncoding::~PWinShiftJISEncoding() = default;

const GBuffer& PWinShiftJISEncoding::GetASCIIDescription() const
{
    return sShiftJISDescription;
}
