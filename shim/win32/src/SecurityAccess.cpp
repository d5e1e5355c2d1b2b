// Access checks: MapGenericMask, AccessCheck, GetEffectiveRightsFromAclW.
#include <cstring>

#include "AclEntries.h"
#include "Security.h"
#include "SecurityTokens.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winaclapi.h"

namespace Win32Shim {
namespace SecurityAccessLocal {

// Answers whether a list grants access, for a token against a whole descriptor and for a trustee
// against a bare list. Both paths decode the list with Acl::Read and let Acl::Granted work out the
// mask from the entries, an identity and a generic mapping. AccessCheck reports failures through
// the last error and FALSE, while GetEffectiveRightsFromAclW returns its error code directly.
BOOL Fail(DWORD inError)
{
    SetLastError(inError);
    return FALSE;
}

// AccessCheck refuses a request holding one of these bits, so callers run it through
// MapGenericMask first.
const ACCESS_MASK cGenericRights = ACCESS_MASK(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);

// The SID a trustee names: given as a SID, or an account name
// ("CURRENT_USER" is the caller).
DWORD TrusteeSid(const TRUSTEE_W& inTrustee, Security::SidBytes& outSid)
{
    // In this form ptstrName holds a pointer to a SID rather than text, so it must be tested
    // before the name branch reads it as a string.
    if (inTrustee.TrusteeForm == TRUSTEE_IS_SID) {
        if (!Security::IsValid(inTrustee.ptstrName))
            return ERROR_INVALID_SID;
        outSid = Security::Copy(inTrustee.ptstrName);
        return ERROR_SUCCESS;
    }
    if (inTrustee.TrusteeForm != TRUSTEE_IS_NAME || !inTrustee.ptstrName)
        return ERROR_INVALID_PARAMETER;
    std::u16string name(inTrustee.ptstrName);
    // The comparison is exact: "current_user" in lower case goes to the account lookup instead.
    if (name == u"CURRENT_USER") {
        outSid = Tokens::CurrentIdentity().User;
        return ERROR_SUCCESS;
    }
    return Security::AccountSid(name, outSid);
}

}  // namespace SecurityAccessLocal
}  // namespace Win32Shim

void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping)
{
    if (AccessMask && GenericMapping)
        *AccessMask = Win32Shim::Acl::MapGeneric(*AccessMask, *GenericMapping);
}

BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken, DWORD DesiredAccess,
                        PGENERIC_MAPPING GenericMapping, PPRIVILEGE_SET PrivilegeSet, LPDWORD PrivilegeSetLength,
                        LPDWORD GrantedAccess, LPBOOL AccessStatus)
{
    namespace Local = Win32Shim::SecurityAccessLocal;
    namespace Acl = Win32Shim::Acl;
    if (!GenericMapping || !PrivilegeSetLength || !GrantedAccess || !AccessStatus)
        return Local::Fail(ERROR_INVALID_PARAMETER);
    Acl::DescriptorParts parts;
    // Owner and group must both be valid SIDs, although only the owner enters the decision below.
    if (!Acl::ReadDescriptor(pSecurityDescriptor, parts) || !Win32Shim::Security::IsValid(parts.Owner) ||
        !Win32Shim::Security::IsValid(parts.Group))
        return Local::Fail(ERROR_INVALID_SECURITY_DESCR);
    std::shared_ptr<Win32Shim::Tokens::TokenObject> token = Win32Shim::Tokens::FindToken(ClientToken);
    if (!token)
        return Local::Fail(ERROR_INVALID_HANDLE);
    // A primary token is refused; a caller holding one duplicates it as an impersonation token
    // first.
    if (token->Type != TokenImpersonation)
        return Local::Fail(ERROR_NO_IMPERSONATION_TOKEN);
    if (token->Level < SecurityIdentification)
        return Local::Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    if (!(token->Access & TOKEN_QUERY))
        return Local::Fail(ERROR_ACCESS_DENIED);
    if (DesiredAccess & Local::cGenericRights)
        return Local::Fail(ERROR_GENERIC_NOT_MAPPED);
    // A caller can pass a length of 0 to learn the size, but the token and mask checks above come
    // first and their errors win.
    if (*PrivilegeSetLength < sizeof(PRIVILEGE_SET) || !PrivilegeSet) {
        *PrivilegeSetLength = sizeof(PRIVILEGE_SET);
        return Local::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memset(PrivilegeSet, 0, sizeof(PRIVILEGE_SET));  // no privilege was used

    const bool maximum = (DesiredAccess & DWORD(MAXIMUM_ALLOWED)) != 0;
    // MAXIMUM_ALLOWED is a request flag, not a right; left in, it would count as a missing right
    // in the test below.
    const ACCESS_MASK desired = DesiredAccess & ~DWORD(MAXIMUM_ALLOWED);
    ACCESS_MASK granted = 0;
    if (!parts.DaclPresent || !parts.Dacl) {
        // Adding the desired bits lets through rights that GenericAll does not cover. An empty
        // list is not this case and goes through Granted.
        granted = GenericMapping->GenericAll | desired;  // no list: everything is allowed
    } else {
        std::vector<Acl::Entry> entries;
        if (!Acl::Read(parts.Dacl, entries))
            return Local::Fail(ERROR_INVALID_ACL);
        const Acl::Identity& who = token->Data->Who;
        granted = Acl::Granted(entries, who, who.Includes(parts.Owner), *GenericMapping);
    }
    // Done after both branches, so that a missing list does not hand out this right either.
    granted &= ~ACCESS_MASK(ACCESS_SYSTEM_SECURITY);  // needs a privilege nobody holds here
    // Desired 0x3 with granted 0x1 leaves 0x2 and is denied. A request for 0 is denied too, unless
    // MAXIMUM_ALLOWED was set and something was granted.
    const bool allowed = (desired & ~granted) == 0 && (desired != 0 || (maximum && granted != 0));
    if (!allowed) {
        *GrantedAccess = 0;
        *AccessStatus = FALSE;
        SetLastError(ERROR_ACCESS_DENIED);
        // A denial is still a completed check: the function returns TRUE and the answer is in
        // AccessStatus.
        return TRUE;
    }
    *GrantedAccess = maximum ? granted : desired;
    *AccessStatus = TRUE;
    return TRUE;
}

DWORD WINAPI GetEffectiveRightsFromAclW(PACL pacl, PTRUSTEE_W pTrustee, PACCESS_MASK pAccessRights)
{
    namespace Local = Win32Shim::SecurityAccessLocal;
    namespace Acl = Win32Shim::Acl;
    if (!pTrustee || !pAccessRights)
        return ERROR_INVALID_PARAMETER;
    Win32Shim::Security::SidBytes sid;
    const DWORD error = Local::TrusteeSid(*pTrustee, sid);
    if (error != ERROR_SUCCESS)
        return error;
    // The trustee is resolved before this, so a bad one fails even with a null list.
    if (!pacl) {
        *pAccessRights = STANDARD_RIGHTS_ALL | SPECIFIC_RIGHTS_ALL;  // a null list grants everything
        return ERROR_SUCCESS;
    }
    // A bare list has no owner, hence the false passed to Granted below.
    std::vector<Acl::Entry> entries;
    if (!Acl::Read(pacl, entries))
        return ERROR_INVALID_ACL;
    // The lists the layer deals with are those of files: generic rights
    // count as the file rights they stand for.
    *pAccessRights =
        Acl::Granted(entries, Win32Shim::Tokens::TrusteeIdentity(sid.data()), false, Acl::FileMapping());
    return ERROR_SUCCESS;
}
