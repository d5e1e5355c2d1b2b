// CharUpperBuffW, CharLowerBuffW, CharUpperW, CharLowerW: the fixed 16-bit
// case mapping.
//
// Differences from Windows, and what this layer does:
// - Each UTF-16 unit is mapped on its own by ICU's simple case mapping
//   (u_toupper, u_tolower), the same in every locale and independent of the
//   Linux locale; surrogate units stay unchanged, so characters beyond the
//   Basic Multilingual Plane keep their case, as in Windows. Windows maps by
//   its own table of the user's language (in a Turkish locale "i" becomes
//   U+0130); this layer has no such language rules. Characters whose simple
//   mapping lies in Unicode versions after Windows' table may differ.
#include <unicode/uchar.h>

#include "shim/winnls.h"

namespace {
namespace NlsCaseLocal {

WCHAR ToUpperUnit(WCHAR inUnit)
{
    if (inUnit >= 0xD800 && inUnit <= 0xDFFF)
        return inUnit;
    const UChar32 mapped = u_toupper(inUnit);
    return mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : inUnit;
}

WCHAR ToLowerUnit(WCHAR inUnit)
{
    if (inUnit >= 0xD800 && inUnit <= 0xDFFF)
        return inUnit;
    const UChar32 mapped = u_tolower(inUnit);
    return mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : inUnit;
}

DWORD MapBuffer(LPWSTR ioText, DWORD inLength, WCHAR (*inMap)(WCHAR))
{
    if (ioText == nullptr)
        return 0;
    for (DWORD i = 0; i < inLength; ++i)
        ioText[i] = inMap(ioText[i]);
    return inLength;
}

// A pointer whose value is below 0x10000 carries one character.
LPWSTR MapString(LPWSTR ioText, WCHAR (*inMap)(WCHAR))
{
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(ioText);
    if ((value >> 16) == 0)
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(inMap(static_cast<WCHAR>(value))));
    for (LPWSTR unit = ioText; *unit != 0; ++unit)
        *unit = inMap(*unit);
    return ioText;
}

}  // namespace NlsCaseLocal
}  // namespace

DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength)
{
    return NlsCaseLocal::MapBuffer(lpsz, cchLength, NlsCaseLocal::ToUpperUnit);
}

DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength)
{
    return NlsCaseLocal::MapBuffer(lpsz, cchLength, NlsCaseLocal::ToLowerUnit);
}

LPWSTR WINAPI CharUpperW(LPWSTR lpsz)
{
    return NlsCaseLocal::MapString(lpsz, NlsCaseLocal::ToUpperUnit);
}

LPWSTR WINAPI CharLowerW(LPWSTR lpsz)
{
    return NlsCaseLocal::MapString(lpsz, NlsCaseLocal::ToLowerUnit);
}
