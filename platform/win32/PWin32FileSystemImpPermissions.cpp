// Access rights of files and folders through their access-control lists:
// reading, setting and copying the rights of the owner, everyone and the
// current user, ownership, and writability.
#include <windows.h>
#include <aclapi.h>

#include <string>

#include "core/GAutoPtr.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/win32/PSIDHolder.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32SecuritySupport.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinHandle.h"

namespace PWin32FileSystemPermissionsLocal {

// The file rights of read, write and execute.
const ACCESS_MASK cReadRights = 0x120089;     // FILE_GENERIC_READ
const ACCESS_MASK cWriteRights = 0x1F0156;    // standard rights, data, append, attributes, delete child
const ACCESS_MASK cExecuteRights = 0x1200A0;  // FILE_GENERIC_EXECUTE
const ACCESS_MASK cAllRights = 0x1F01FF;      // FILE_ALL_ACCESS

[[noreturn]] void ThrowError(DWORD inError)
{
    throw PWin32SystemException(static_cast<int32_t>(inError));
}

GENERIC_MAPPING FileMapping()
{
    GENERIC_MAPPING mapping = {cReadRights, cWriteRights, cExecuteRights, cAllRights};
    return mapping;
}

// The union of the masks of the rights asked for.
ACCESS_MASK RightsOf(bool inRead, bool inWrite, bool inExecute)
{
    return (inRead ? cReadRights : 0) | (inWrite ? cWriteRights : 0) | (inExecute ? cExecuteRights : 0);
}

void SetOutput(bool* outRight, bool inValue)
{
    if (outRight)
        *outRight = inValue;
}

// The current user's read, write and execute rights on an object of this
// descriptor (owner, group and list), checked with the user's own token.
// All three checks are made, also for null outputs.
void CheckCurrentUserAccess(PSECURITY_DESCRIPTOR inDescriptor, bool* outRead, bool* outWrite, bool* outExecute)
{
    namespace S = PWin32SecuritySupport;
    S::SelfImpersonation impersonation;
    const HANDLE token = S::OpenCallerToken();
    const PWinHandle closer(token);
    GENERIC_MAPPING mapping = FileMapping();
    const ACCESS_MASK rights[] = {cReadRights, cWriteRights, cExecuteRights};
    bool* const outputs[] = {outRead, outWrite, outExecute};
    for (int i = 0; i < 3; ++i) {
        DWORD desired = rights[i];
        MapGenericMask(&desired, &mapping);
        // Room for one privilege: 20 bytes.
        PRIVILEGE_SET privileges = {};
        DWORD privilegesLength = sizeof(privileges);
        DWORD granted = 0;
        BOOL status = FALSE;
        if (!AccessCheck(inDescriptor, token, desired, &mapping, &privileges, &privilegesLength, &granted, &status))
            ThrowError(GetLastError());
        SetOutput(outputs[i], status == TRUE);
    }
}

// Whether the effective rights of a trustee could not be worked out for
// reasons that make the caller's own access check the better answer.
bool FallsBackToAccessCheck(DWORD inError)
{
    return inError == ERROR_ACCESS_DENIED || inError == ERROR_NONE_MAPPED || inError == ERROR_NO_SUCH_DOMAIN ||
           inError == RPC_S_SERVER_UNAVAILABLE;
}

// The holder of the SID of a trustee: owner (1), everyone (7) or current
// user (8).
PSIDHolder* CreateTrustee(int32_t inTrustee, const GPathName& inPath)
{
    switch (inTrustee) {
    case PWin32FileSystemImp::cUserOwner:
        return new OwnerPSID(inPath);
    case PWin32FileSystemImp::cUserEveryone:
        return new WorldPSID;
    case PWin32FileSystemImp::cUserCurrent:
        return new CurrentUserPSID(inPath);
    default:
        throw PWin32SystemException(static_cast<int32_t>(E_FAIL));
    }
}

// Replaces the explicit entries of one trustee: the requested rights are
// granted (SET_ACCESS), the rights not requested are denied less every bit
// of a granted right (DENY_ACCESS). The entries of a folder are inherited by
// its sub-folders and files.
void SetTrusteeEntries(const GPathName& inPath, int32_t inTrustee, bool inFolder, bool inRead, bool inWrite,
                       bool inExecute)
{
    GExceptionLocation location(inPath);
    GAutoPtr<PSIDHolder> trustee(CreateTrustee(inTrustee, inPath));
    std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);

    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetNamedSecurityInfoW(api.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &current, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        ThrowError(result);
    PWin32SecuritySupport::LocalMemory descriptorMemory(descriptor);

    const DWORD inheritance = inFolder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
    const ACCESS_MASK granted = RightsOf(inRead, inWrite, inExecute);
    EXPLICIT_ACCESS_W entries[2] = {};
    ULONG count = 0;
    if (inRead || inWrite || inExecute) {
        entries[count].grfAccessPermissions = granted;
        entries[count].grfAccessMode = SET_ACCESS;
        entries[count].grfInheritance = inheritance;
        BuildTrusteeWithSidW(&entries[count].Trustee, trustee->GetSID());
        ++count;
    }
    if (!(inRead && inWrite && inExecute)) {
        // A bit shared with a granted right (synchronize, read control) is
        // never denied.
        entries[count].grfAccessPermissions = RightsOf(!inRead, !inWrite, !inExecute) & ~granted;
        entries[count].grfAccessMode = DENY_ACCESS;
        entries[count].grfInheritance = inheritance;
        BuildTrusteeWithSidW(&entries[count].Trustee, trustee->GetSID());
        ++count;
    }
    PACL changed = nullptr;
    result = SetEntriesInAclW(count, entries, current, &changed);
    if (result != ERROR_SUCCESS)
        ThrowError(result);
    PWin32SecuritySupport::LocalMemory changedMemory(changed);
    result = SetNamedSecurityInfoW(&api[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, changed,
                                   nullptr);
    if (result != ERROR_SUCCESS)
        ThrowError(result);
}

}  // namespace PWin32FileSystemPermissionsLocal

// ---- Reading rights ------------------------------------------------------------------------

void PWin32FileSystemImp::GetPermissions(const GPathName& inPath, int32_t inUserType, bool* outRead, bool* outWrite,
                                         bool* outExecute)
{
    GetAliasPermissions(ResolveAliasPathName(inPath), inUserType, outRead, outWrite, outExecute);
}

void PWin32FileSystemImp::GetAliasPermissions(const GPathName& inPath, int32_t inUserType, bool* outRead,
                                              bool* outWrite, bool* outExecute)
{
    namespace L = PWin32FileSystemPermissionsLocal;
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result =
        GetNamedSecurityInfoW(api.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, &group, &list, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        L::ThrowError(result);
    PWin32SecuritySupport::LocalMemory descriptorMemory(descriptor);

    if (inUserType == cUserCurrent) {
        L::CheckCurrentUserAccess(descriptor, outRead, outWrite, outExecute);
        return;
    }
    if (inUserType != cUserOwner && inUserType != cUserEveryone)
        throw PWin32SystemException(static_cast<int32_t>(E_FAIL));
    GAutoPtr<PSIDHolder> sid(L::CreateTrustee(inUserType, inPath));
    TRUSTEE_W trustee = {};
    BuildTrusteeWithSidW(&trustee, sid->GetSID());
    ACCESS_MASK rights = 0;
    const DWORD error = GetEffectiveRightsFromAclW(list, &trustee, &rights);
    if (L::FallsBackToAccessCheck(error)) {
        L::CheckCurrentUserAccess(descriptor, outRead, outWrite, outExecute);
        return;
    }
    if (error != ERROR_SUCCESS)
        L::ThrowError(error);
    L::SetOutput(outRead, (rights & L::cReadRights) == L::cReadRights);
    L::SetOutput(outWrite, (rights & L::cWriteRights) == L::cWriteRights);
    L::SetOutput(outExecute, (rights & L::cExecuteRights) == L::cExecuteRights);
}

// ---- Setting and copying rights ------------------------------------------------------------

void PWin32FileSystemImp::SetPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                                         bool inExecute)
{
    SetAliasPermissions(ResolveAliasPathName(inPath), inUserMask, inRead, inWrite, inExecute);
}

void PWin32FileSystemImp::SetAliasPermissions(const GPathName& inPath, int32_t inUserMask, bool inRead, bool inWrite,
                                              bool inExecute)
{
    namespace L = PWin32FileSystemPermissionsLocal;
    const bool folder = FolderExists(inPath);
    if (inUserMask & cUserOwner)
        L::SetTrusteeEntries(inPath, cUserOwner, folder, inRead, inWrite, inExecute);
    if (inUserMask & cUserCurrent)
        L::SetTrusteeEntries(inPath, cUserCurrent, folder, inRead, inWrite, inExecute);
    if ((inUserMask & cUserEveryone) == cUserEveryone) {
        L::SetTrusteeEntries(inPath, cUserOwner, folder, inRead, inWrite, inExecute);
        try {
            L::SetTrusteeEntries(inPath, cUserCurrent, folder, inRead, inWrite, inExecute);
        } catch (const PWin32SystemException& exception) {
            // A current user who may not change the list leaves it to the
            // owner and everyone.
            if (exception.GetSystemErrorCode() != ERROR_ACCESS_DENIED)
                throw;
        }
        L::SetTrusteeEntries(inPath, cUserEveryone, folder, inRead, inWrite, inExecute);
    }
}

void PWin32FileSystemImp::CopyPermissions(const GPathName& inSource, const GPathName& inTarget)
{
    CopyAliasPermissions(ResolveAliasPathName(inSource), ResolveAliasPathName(inTarget));
}

void PWin32FileSystemImp::CopyAliasPermissions(const GPathName& inSource, const GPathName& inTarget)
{
    namespace L = PWin32FileSystemPermissionsLocal;
    GExceptionLocation location(GMessageIDs::cCopyingPermissions, inSource, inTarget);
    const std::u16string source = PWin32FileSystemCalls::GetAPIText(inSource);
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetNamedSecurityInfoW(source.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &list, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        L::ThrowError(result);
    PWin32SecuritySupport::LocalMemory descriptorMemory(descriptor);
    std::u16string target = PWin32FileSystemCalls::GetAPIText(inTarget);
    result = SetNamedSecurityInfoW(&target[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                                   nullptr);
    if (result != ERROR_SUCCESS)
        L::ThrowError(result);
}

// ---- Ownership and writability ---------------------------------------------------------------

bool PWin32FileSystemImp::CheckIfOwner(const GPathName& inPath)
{
    return CheckAliasIfOwner(ResolveAliasPathName(inPath));
}

bool PWin32FileSystemImp::CheckAliasIfOwner(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    OwnerPSID owner(inPath);
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, owner.GetSID(), &member))
        PWin32FileSystemPermissionsLocal::ThrowError(GetLastError());
    return member != FALSE;
}

bool PWin32FileSystemImp::IsWritable(const GPathName& inPath)
{
    const GPathName resolved = ResolveAliasPathName(inPath);
    if (GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, true))
        return false;
    bool write = false;
    GetAliasPermissions(resolved, cUserCurrent, nullptr, &write, nullptr);
    return write;
}

void PWin32FileSystemImp::SetWritable(const GPathName& inPath, bool inWritable)
{
    const GPathName resolved = ResolveAliasPathName(inPath);
    bool read = false;
    bool write = false;
    bool execute = false;
    GetAliasPermissions(resolved, cUserCurrent, &read, &write, &execute);
    const bool readOnly = GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, true);
    if (readOnly == inWritable) {
        // The attribute contradicts the wish. A user without the write right
        // gets it first, so that the attribute can be changed.
        if (!write)
            SetAliasPermissions(resolved, cUserCurrent, read, true, execute);
        SetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, !inWritable, true);
    }
    if (inWritable != write)
        SetAliasPermissions(resolved, cUserCurrent, read, inWritable, execute);
}
