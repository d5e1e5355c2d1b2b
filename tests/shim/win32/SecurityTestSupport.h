// Helpers of the security tests of the Windows layer: security identifiers to
// and from their text form, the process's user, the entries of access lists,
// the file rights and their generic mapping, and the caller's access check.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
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

// The user of the process token.
inline std::vector<BYTE> ProcessUserSid()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD needed = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &needed));
    CloseHandle(token);
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

// An entry of an access list, its identifier as text.
struct Entry {
    BYTE Type;
    BYTE Flags;
    ACCESS_MASK Mask;
    std::u16string Sid;
    bool operator==(const Entry& inOther) const
    {
        return Type == inOther.Type && Flags == inOther.Flags && Mask == inOther.Mask && Sid == inOther.Sid;
    }
};

inline std::ostream& operator<<(std::ostream& ioStream, const Entry& inEntry)
{
    return ioStream << int(inEntry.Type) << "/" << int(inEntry.Flags) << "/0x" << std::hex << inEntry.Mask
                    << std::dec << "/" << Win32Shim::ToUtf8(inEntry.Sid);
}

// The entries of the list in their order (none for a null list).
inline std::vector<Entry> EntriesOf(PACL inAcl)
{
    std::vector<Entry> result;
    for (DWORD i = 0; inAcl && i < inAcl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        EXPECT_TRUE(GetAce(inAcl, i, reinterpret_cast<LPVOID*>(&ace)));
        result.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask, SidText(&ace->SidStart)});
    }
    return result;
}

// Whether the caller has the right to what the descriptor guards: AccessCheck
// as the file-system operations make it, impersonating, with the thread's
// token and a 20-byte privilege set. The rights granted in outGranted.
inline bool CallerMay(PSECURITY_DESCRIPTOR inDescriptor, DWORD inRight, DWORD* outGranted = nullptr)
{
    EXPECT_TRUE(ImpersonateSelf(SecurityImpersonation));
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    DWORD mask = inRight;
    MapGenericMask(&mask, &cMapping);
    BYTE privileges[20];
    DWORD length = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    EXPECT_TRUE(AccessCheck(inDescriptor, token, mask, &cMapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                            &length, &granted, &status));
    CloseHandle(token);
    RevertToSelf();
    if (outGranted)
        *outGranted = granted;
    return status == TRUE;
}

}  // namespace SecurityTestSupport
