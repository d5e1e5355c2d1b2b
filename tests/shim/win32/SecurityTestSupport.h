// Helpers of the security tests of the Windows layer: security identifiers to
// and from their text form, and the file rights and their generic mapping.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>

#include "shim/Win32Shim.h"

namespace SecurityTestSupport {

// The specific rights of files that the generic rights map to.
const DWORD cRead = 0x120089;
const DWORD cWrite = 0x1F0156;
const DWORD cExecute = 0x1200A0;
inline GENERIC_MAPPING cMapping = {cRead, cWrite, cExecute, 0x1F01FF};

// The identifier of a text such as "S-1-5-32-544", as bytes.
inline std::vector<BYTE> SidOf(const char16_t* inText)
{
    PSID sid = nullptr;
    EXPECT_TRUE(ConvertStringSidToSidW(inText, &sid));
    if (!sid)
        return {};
    std::vector<BYTE> bytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    LocalFree(sid);
    return bytes;
}

// The text form of an identifier.
inline std::u16string SidText(const void* inSid)
{
    LPWSTR text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(const_cast<void*>(inSid), &text));
    const std::u16string result = text ? text : u"";
    LocalFree(text);
    return result;
}
}  // namespace SecurityTestSupport
