// The security of files and folders: owner, group and access list, stored
// in an extended attribute of the object, with the inherited entries worked
// out from the folders above; and the access check of CreateFileW.
#pragma once

#include <string>
#include <vector>

#include "AclEntries.h"
#include "FileSystem.h"

namespace Win32Shim {
namespace FileSecurity {

// The security of an object as Windows shows it.
struct ObjectSecurity {
    Security::SidBytes Owner;
    Security::SidBytes Group;
    bool NullDacl = false;           // no list: everyone may do everything
    bool Protected = false;          // the list inherits nothing
    std::vector<Acl::Entry> Dacl;    // the object's own entries, then the inherited ones
    bool Enforced = false;           // a list is stored on the object or on a folder above it
};

// The security of an existing object found by ResolvePath (a named stream
// has its file's; one on a file system without extended attributes, what
// its modes grant). Returns a Windows error.
DWORD Read(const FileSystem::PathInfo& inInfo, ObjectSecurity& outSecurity);
// The security of the folder that holds the object (the object need not exist).
DWORD ReadFolderOf(const FileSystem::PathInfo& inInfo, ObjectSecurity& outSecurity);

// The rights the calling thread's user has.
ACCESS_MASK CallerRights(const ObjectSecurity& inSecurity);

// Stores the parts SetNamedSecurityInfoW names (OWNER_, GROUP_,
// DACL_SECURITY_INFORMATION with the protection flags) on the object at
// inLinuxPath. On a file system without extended attributes the list goes
// into the modes where they keep it at least as strict, else the call fails
// with ERROR_NOT_SUPPORTED and changes nothing. Returns a Windows error.
struct Change {
    SECURITY_INFORMATION What = 0;
    const void* Owner = nullptr;
    const void* Group = nullptr;
    const ACL* Dacl = nullptr;
};
DWORD Write(const std::string& inLinuxPath, const Change& inChange);

// CreateFileW's check below folders with a stored list: the rights asked for
// (with FILE_WRITE_DATA for a disposition that replaces the content) must be
// granted, else ERROR_ACCESS_DENIED; with MAXIMUM_ALLOWED ioAccess is cut to
// what is granted. A file about to be made needs FILE_ADD_FILE on its folder.
DWORD CheckOpenAccess(const FileSystem::PathInfo& inInfo, DWORD inDisposition, bool inMaximumAllowed,
                      DWORD& ioAccess);

}  // namespace FileSecurity
}  // namespace Win32Shim
