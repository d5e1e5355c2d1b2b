// Security identifiers as byte strings, shared by the security and account
// functions of the layer.
#pragma once

#include <string>
#include <vector>

#include "shim/winsecurity.h"

namespace Win32Shim {
namespace Security {

typedef std::vector<BYTE> SidBytes;

SidBytes MakeSid(uint64_t inAuthority, const std::vector<DWORD>& inSubAuthorities);
bool IsValid(const void* inSid);
size_t Length(const void* inSid);  // 0 for an invalid one
SidBytes Copy(const void* inSid);
bool Equal(const void* inSid1, const void* inSid2);

// "S-1-5-21-..." or an SDDL alias ("SY", "AU", "WD", "BA", "BU", ...).
bool FromText(const std::u16string& inText, SidBytes& outSid);
std::u16string ToText(const void* inSid);
// The SID of a text the layer knows to be well formed ("S-1-5-18").
SidBytes SidOf(const char* inText);

// The SID of an account name, as LookupAccountNameW finds it on this
// computer; its error otherwise.
DWORD AccountSid(const std::u16string& inName, SidBytes& outSid);

}  // namespace Security
}  // namespace Win32Shim
