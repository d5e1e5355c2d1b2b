// Account names and identifiers shared by the layer's security, session and
// process functions.
#pragma once

#include <sys/types.h>

#include <string>

#include "Security.h"

namespace Win32Shim {
namespace Accounts {

// The identifier of the machine's domain and of a Linux user's account.
Security::SidBytes MachineSid();
Security::SidBytes UserSid(uid_t inUser);

// "name", "DOMAIN\name" or the computer's name; false when no account has it.
bool LookupName(const std::string& inAccount, Security::SidBytes& outSid, std::string& outDomain,
                SID_NAME_USE& outUse);
bool LookupSid(const void* inSid, std::string& outName, std::string& outDomain, SID_NAME_USE& outUse);

}  // namespace Accounts
}  // namespace Win32Shim
