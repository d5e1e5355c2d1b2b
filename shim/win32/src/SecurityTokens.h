// Access tokens: who a process or an impersonating thread acts as. Shared
// by the layer's token functions, access checks and file security.
#pragma once

#include <sys/types.h>

#include <memory>

#include "AclEntries.h"
#include "HandleTable.h"

namespace Win32Shim {
namespace Tokens {

// What a token says about its user.
struct TokenData {
    Acl::Identity Who;                     // the user and its enabled groups
    std::vector<DWORD> GroupAttributes;    // SE_GROUP_... of each of Who.Groups
    Security::SidBytes PrimaryGroup;
    bool Elevated = false;                 // an administrator's full token
    DWORD SessionId = 0;
};

// The groups of every user's token.
const std::vector<Security::SidBytes>& EveryUsersGroups();

// The token of a Linux user's processes: the layer's user (the process's
// effective user) is an administrator when the settings say so, another
// user when it is root.
std::shared_ptr<const TokenData> UserToken(uid_t inUser);

// The identity the calling thread acts as: its impersonation token's while
// it impersonates, else the process's.
Acl::Identity CurrentIdentity();

// The identity a trustee SID stands for when rights are worked out for it:
// the SID and Everyone, and for an account of a local user the groups of
// that user's token.
Acl::Identity TrusteeIdentity(const void* inSid);

// A token handle's object.
class TokenObject : public KernelObject {
public:
    std::shared_ptr<const TokenData> Data;
    TOKEN_TYPE Type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL Level = SecurityAnonymous;  // of an impersonation token
    DWORD Access = 0;                                         // the handle's rights
};

std::shared_ptr<TokenObject> FindToken(HANDLE inHandle);

}  // namespace Tokens
}  // namespace Win32Shim
