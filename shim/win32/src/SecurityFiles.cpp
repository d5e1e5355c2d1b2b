// The security of files and folders by name and by handle:
// GetNamedSecurityInfoW, SetNamedSecurityInfoW, GetSecurityInfo,
// SetSecurityInfo; and, by handle, of mutexes and file mappings. The storage
// and the inheritance are in AclStore.cpp.
#include <algorithm>

#include "Accounts.h"
#include "AclStore.h"
#include "HandleTable.h"
#include "KernelObjects.h"
#include "SecurityTokens.h"
#include "shim/winerror.h"
#include "shim/winipc.h"
#include "shim/winmem.h"
#include "shim/winaclapi.h"

namespace Win32Shim {
namespace SecurityFilesLocal {

namespace FS = FileSystem;

// Reads and changes the security of files by name or handle, and reads that of kernel objects by
// handle. A read clears the outputs, fills an ObjectSecurity, checks READ_CONTROL and packs the
// requested parts into one block. A change is first validated into a FileSecurity::Change, then
// checked against the caller's rights and the new owner, and written last. By name, the rights are
// computed from the object's security and count only where it is enforced; by handle, the access
// stored with the handle decides.
const SECURITY_INFORMATION cReadable =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// Tests for the built-in Administrators group by its well-known SID, so the result does not hang
// on how the group is named.
bool IsAdministrator(const Acl::Identity& inWho)
{
    Security::SidBytes administrators;
    Security::FromText(u"S-1-5-32-544", administrators);
    return inWho.Includes(administrators.data());
}

DWORD CheckOutputs(SECURITY_INFORMATION inWhat, PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                   PSECURITY_DESCRIPTOR* ppSecurityDescriptor)
{
    // This return comes before the clearing, so here the other outputs keep their old values.
    if (!ppSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;  // the parts point into it, and it must be freed
    *ppSecurityDescriptor = nullptr;
    for (PSID* part : {ppsidOwner, ppsidGroup})
        if (part)
            *part = nullptr;
    // The outputs are nulled before the remaining checks, so a caller that gets an error finds no
    // stale pointers in them. ppSacl stays null even on success, as nothing later fills it.
    for (PACL* part : {ppDacl, ppSacl})
        if (part)
            *part = nullptr;
    if (inWhat & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;  // the system list needs a privilege nobody holds here
    return ERROR_SUCCESS;
}

// Hands out the parts asked for in one LocalAlloc block.
DWORD Output(const FileSecurity::ObjectSecurity& inSecurity, SECURITY_INFORMATION inWhat, PSID* ppsidOwner,
             PSID* ppsidGroup, PACL* ppDacl, PSECURITY_DESCRIPTOR* ppSecurityDescriptor)
{
    // parts only points into this buffer and into inSecurity, so both must live until
    // BuildSelfRelative has made its bytes.
    const std::vector<BYTE> dacl = Acl::Build(inSecurity.Dacl);
    Acl::DescriptorParts parts;
    // The protected flag is set whether or not the list itself was asked for.
    parts.Control = inSecurity.Protected ? SE_DACL_PROTECTED : 0;
    if (inWhat & OWNER_SECURITY_INFORMATION)
        parts.Owner = inSecurity.Owner.data();
    if (inWhat & GROUP_SECURITY_INFORMATION)
        parts.Group = inSecurity.Group.data();
    if (inWhat & DACL_SECURITY_INFORMATION) {
        // DaclPresent with a null Dacl means a null list, which grants everything; a list that was
        // not asked for leaves DaclPresent alone. The caller gets a null ppDacl for both and has
        // to look at the descriptor to tell them apart.
        parts.DaclPresent = true;
        parts.Dacl = inSecurity.NullDacl ? nullptr : reinterpret_cast<const ACL*>(dacl.data());
    }
    const std::vector<BYTE> bytes = Acl::BuildSelfRelative(parts);
    // LMEM_FIXED makes the returned handle the address itself. The caller frees this one block
    // with LocalFree; the part pointers lie inside it and must not be freed or used afterwards.
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.size()));
    if (!block)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::copy(bytes.begin(), bytes.end(), block);
    // A self-relative descriptor holds offsets from its own start, with 0 for an absent part. An
    // owner offset of 20, just behind the 20-byte header, becomes block + 20. Parts that were not
    // requested therefore come out as null.
    SECURITY_DESCRIPTOR_RELATIVE header;
    std::copy(block, block + sizeof(header), reinterpret_cast<BYTE*>(&header));
    if (ppsidOwner)
        *ppsidOwner = header.Owner ? block + header.Owner : nullptr;
    if (ppsidGroup)
        *ppsidGroup = header.Group ? block + header.Group : nullptr;
    if (ppDacl)
        *ppDacl = header.Dacl ? reinterpret_cast<PACL>(block + header.Dacl) : nullptr;
    *ppSecurityDescriptor = block;
    return ERROR_SUCCESS;
}

// Validates the input of both setters before an object is touched. outChange is filled only on
// success and borrows the caller's pointers without copying, so it must not outlive their buffers.
DWORD CheckChange(SECURITY_INFORMATION inWhat, PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl,
                  FileSecurity::Change& outChange)
{
    // Changing the system list fails either way; only the error depends on whether a list was
    // given.
    if (inWhat & SACL_SECURITY_INFORMATION)
        return pSacl ? ERROR_PRIVILEGE_NOT_HELD : ERROR_INVALID_PARAMETER;
    // A null SID is reported as a bad parameter, a malformed one as an invalid SID.
    if ((inWhat & OWNER_SECURITY_INFORMATION) && !Security::IsValid(psidOwner))
        return psidOwner ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER;
    if ((inWhat & GROUP_SECURITY_INFORMATION) && !Security::IsValid(psidGroup))
        return psidGroup ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER;
    std::vector<Acl::Entry> entries;
    // The entries are decoded only to prove the list readable and are then dropped. A null pDacl
    // passes, and reaches the write as a null list.
    if ((inWhat & DACL_SECURITY_INFORMATION) && pDacl && !Acl::Read(pDacl, entries))
        return ERROR_INVALID_ACL;
    outChange.What = inWhat;
    outChange.Owner = psidOwner;
    outChange.Group = psidGroup;
    outChange.Dacl = pDacl;
    return ERROR_SUCCESS;
}

// Only an administrator may give an object to someone else.
DWORD CheckNewOwner(const FileSecurity::Change& inChange)
{
    // Without this test, a change of the list or group alone would be judged by an Owner that was
    // not asked for.
    if (!(inChange.What & OWNER_SECURITY_INFORMATION))
        return ERROR_SUCCESS;
    const Acl::Identity who = Tokens::CurrentIdentity();
    // Includes looks at the caller's whole identity and not just the user SID. The conditional
    // applies to the result of the whole "or".
    return who.Includes(inChange.Owner) || IsAdministrator(who) ? ERROR_SUCCESS : ERROR_INVALID_OWNER;
}

// The object a name leads to; a missing one is not found.
DWORD Resolve(LPCWSTR inName, FS::PathInfo& outInfo)
{
    const DWORD error = FS::ResolvePath(inName, outInfo);
    if (error != ERROR_SUCCESS)
        return error;
    // A missing volume root counts as a bad path, any other missing object as a missing file.
    if (!outInfo.Exists)
        return outInfo.IsVolumeRoot ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

// The object a name leads to and its security.
DWORD ResolveAndRead(LPCWSTR inName, FS::PathInfo& outInfo, FileSecurity::ObjectSecurity& outSecurity)
{
    const DWORD error = Resolve(inName, outInfo);
    // outSecurity is left untouched when the name does not resolve.
    return error == ERROR_SUCCESS ? FileSecurity::Read(outInfo, outSecurity) : error;
}

// The security of the mutex or mapping of a handle: its owner is the Linux
// user who made it, its list what its maker granted (the local system
// account and the owner everything; every authenticated user what an object
// open to all gives them).
DWORD ReadKernelObject(HANDLE inHandle, SECURITY_INFORMATION inWhat, FileSecurity::ObjectSecurity& outSecurity)
{
    const std::shared_ptr<KernelObject> handle = FindHandle(inHandle);
    DWORD access = 0;
    // GetSharedObject also fills in the access the handle carries, which the READ_CONTROL test
    // below depends on. An unknown handle and one without a shared object both end in the same
    // error.
    const std::shared_ptr<KernelObjects::SharedObject> object = handle ? handle->GetSharedObject(access) : nullptr;
    if (!object)
        return ERROR_INVALID_PARAMETER;  // a handle of another kind
    // A request naming none of the readable parts needs no right on the handle.
    if ((inWhat & cReadable) && !(access & READ_CONTROL))
        return ERROR_ACCESS_DENIED;
    const uid_t owner = object->GetMaker();
    outSecurity = FileSecurity::ObjectSecurity();
    outSecurity.Owner = Accounts::UserSid(owner);
    // The group is always the built-in Users group, whoever made the object.
    Security::FromText(u"S-1-5-32-545", outSecurity.Group);
    // Only the mask and the SID are set on these entries; their other fields keep the defaults of
    // Acl::Entry.
    Acl::Entry system, own, users;
    system.Mask = own.Mask = GENERIC_ALL;
    Security::FromText(u"S-1-5-18", system.Sid);
    own.Sid = outSecurity.Owner;
    outSecurity.Dacl = {system, own};
    if (object->IsForEveryUser()) {
        // On a mutex, other users may wait, change its state and read its security, but the mask
        // has neither WRITE_DAC nor WRITE_OWNER. On a mapping they get the same full mask as the
        // owner.
        users.Mask = object->GetKind() == KernelObjects::Kind::Mutex ? SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL
                                                                     : GENERIC_ALL;
        Security::FromText(u"S-1-5-11", users.Sid);
        outSecurity.Dacl.push_back(users);
    }
    return ERROR_SUCCESS;
}

}  // namespace SecurityFilesLocal
}  // namespace Win32Shim

namespace SecurityFilesApi = Win32Shim::SecurityFilesLocal;

DWORD WINAPI GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                   PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                   PSECURITY_DESCRIPTOR* ppSecurityDescriptor)
{
    namespace FileSecurity = Win32Shim::FileSecurity;
    // Must run before the other checks, so that the outputs are cleared when one of those fails.
    DWORD error = SecurityFilesApi::CheckOutputs(SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSacl,
                                                 ppSecurityDescriptor);
    if (error != ERROR_SUCCESS)
        return error;
    if (!pObjectName || ObjectType != SE_FILE_OBJECT)
        return ERROR_INVALID_PARAMETER;
    Win32Shim::FileSystem::PathInfo info;
    FileSecurity::ObjectSecurity security;
    error = SecurityFilesApi::ResolveAndRead(pObjectName, info, security);
    if (error != ERROR_SUCCESS)
        return error;
    // The rights are worked out from the security just read, so this test has to follow the read.
    // Where the security is not enforced, everyone who can resolve and read the object gets the
    // answer.
    if (security.Enforced && (SecurityInfo & SecurityFilesApi::cReadable) &&
        !(FileSecurity::CallerRights(security) & READ_CONTROL))
        return ERROR_ACCESS_DENIED;
    return SecurityFilesApi::Output(security, SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSecurityDescriptor);
}

DWORD WINAPI SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                   PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl)
{
    namespace FileSecurity = Win32Shim::FileSecurity;
    if (!pObjectName || ObjectType != SE_FILE_OBJECT)
        return ERROR_INVALID_PARAMETER;
    FileSecurity::Change change;
    // Bad input is reported before the name is looked up, so it wins over a missing file.
    DWORD error = SecurityFilesApi::CheckChange(SecurityInfo, psidOwner, psidGroup, pDacl, pSacl, change);
    if (error != ERROR_SUCCESS)
        return error;
    Win32Shim::FileSystem::PathInfo info;
    FileSecurity::ObjectSecurity security;
    error = SecurityFilesApi::ResolveAndRead(pObjectName, info, security);
    if (error != ERROR_SUCCESS)
        return error;
    // Each kind of change needs its own right, and a call that changes both the list and the owner
    // needs both.
    if (security.Enforced) {
        const ACCESS_MASK rights = FileSecurity::CallerRights(security);
        // Administrators are excused from WRITE_OWNER only. To change the list they need WRITE_DAC
        // like everyone else, and may have to take ownership in a call of its own first.
        const bool administrator = SecurityFilesApi::IsAdministrator(Win32Shim::Tokens::CurrentIdentity());
        if ((SecurityInfo & DACL_SECURITY_INFORMATION) && !(rights & WRITE_DAC))
            return ERROR_ACCESS_DENIED;
        if ((SecurityInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) && !(rights & WRITE_OWNER) &&
            !administrator)
            return ERROR_ACCESS_DENIED;
    }
    // Runs even where the security is not enforced, since the rule about new owners does not
    // depend on the object's list.
    error = SecurityFilesApi::CheckNewOwner(change);
    if (error != ERROR_SUCCESS)
        return error;
    return FileSecurity::Write(info.LinuxPath, change);
}

DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                             PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                             PSECURITY_DESCRIPTOR* ppSecurityDescriptor)
{
    namespace FileSecurity = Win32Shim::FileSecurity;
    DWORD error = SecurityFilesApi::CheckOutputs(SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSacl,
                                                 ppSecurityDescriptor);
    if (error != ERROR_SUCCESS)
        return error;
    FileSecurity::ObjectSecurity security;
    // Kernel objects branch off before the file lookup, because their handles lead to a shared
    // object and not to a FileObject. ReadKernelObject makes its own check of the handle's access.
    if (ObjectType == SE_KERNEL_OBJECT) {
        error = SecurityFilesApi::ReadKernelObject(handle, SecurityInfo, security);
        if (error != ERROR_SUCCESS)
            return error;
        return SecurityFilesApi::Output(security, SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSecurityDescriptor);
    }
    if (ObjectType != SE_FILE_OBJECT)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Win32Shim::FileSystem::FileObject> file = Win32Shim::FileSystem::FindFile(handle);
    if (!file)
        return ERROR_INVALID_HANDLE;
    // What counts is the access the handle carries, not what the list would grant the caller now.
    if ((SecurityInfo & SecurityFilesApi::cReadable) && !(file->Access & READ_CONTROL))
        return ERROR_ACCESS_DENIED;
    Win32Shim::FileSystem::PathInfo info;
    // The handle supplies only the path; the security is read afresh, so changes made since the
    // file was opened show up.
    error = SecurityFilesApi::ResolveAndRead(file->WindowsPath.c_str(), info, security);
    if (error != ERROR_SUCCESS)
        return error;
    return SecurityFilesApi::Output(security, SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSecurityDescriptor);
}

DWORD WINAPI SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                             PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl)
{
    // Kernel objects can be read through GetSecurityInfo but not changed here.
    if (ObjectType != SE_FILE_OBJECT)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Win32Shim::FileSystem::FileObject> file = Win32Shim::FileSystem::FindFile(handle);
    if (!file)
        return ERROR_INVALID_HANDLE;
    Win32Shim::FileSecurity::Change change;
    // The input is validated before the access of the handle, so a malformed SID or list is
    // reported even on a handle without the needed rights.
    DWORD error = SecurityFilesApi::CheckChange(SecurityInfo, psidOwner, psidGroup, pDacl, pSacl, change);
    if (error != ERROR_SUCCESS)
        return error;
    if ((SecurityInfo & DACL_SECURITY_INFORMATION) && !(file->Access & WRITE_DAC))
        return ERROR_ACCESS_DENIED;
    // Unlike the change by name, there is no exception for administrators here: the handle itself
    // must carry WRITE_OWNER.
    if ((SecurityInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) && !(file->Access & WRITE_OWNER))
        return ERROR_ACCESS_DENIED;
    // WRITE_OWNER on the handle is not enough to name just anyone as owner, so the new owner is
    // still checked against the caller.
    error = SecurityFilesApi::CheckNewOwner(change);
    if (error != ERROR_SUCCESS)
        return error;
    // The descriptor's own path reaches the object also after a rename.
    return Win32Shim::FileSecurity::Write(file->MetadataPath(), change);
}
