// The security of files and folders.
//
// What is set is stored in the object's extended attribute
// "user.win32shim.security" as a self-relative descriptor: the owner and the
// group when they were set, and the list's own (explicit) entries with the
// list's protection. The list Windows shows is worked out when it is read:
// starting at the volume root (its stored list, or the default one), each
// folder down to the object passes on its inheritable entries by Windows'
// rules, and each level puts its own entries before those it inherits. So a
// list set on a folder takes effect at once for everything below it, as
// Windows' propagation makes it do.
//
// On a file system that stores no extended attributes an object's list is
// what its modes grant, and a list set there lives in the modes where they
// can keep it (AclModes.h, WriteModes below).
#include "AclStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Accounts.h"
#include "AclModes.h"
#include "ExtendedAttributes.h"
#include "SecurityTokens.h"
#include "shim/Win32Shim.h"
#include "shim/winaclapi.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSecurity {

namespace AclStoreLocal {

const char* const cSecurityName = "user.win32shim.security";
const size_t cMaxStoredSize = 64 * 1024;

using Security::SidOf;

// What an object's extended attribute holds.
struct Stored {
    Security::SidBytes Owner;  // empty: not set
    Security::SidBytes Group;
    bool HasDacl = false;
    bool NullDacl = false;
    bool Protected = false;
    std::vector<Acl::Entry> Entries;  // explicit entries only
};

// A SID at inOffset of the block, when it lies wholly inside it.
bool SidAt(const std::vector<BYTE>& inBytes, DWORD inOffset, Security::SidBytes& outSid)
{
    if (inOffset == 0)
        return true;
    if (inOffset + 8 > inBytes.size())
        return false;
    const size_t length = Security::Length(&inBytes[inOffset]);
    if (length == 0 || inOffset + length > inBytes.size())
        return false;
    outSid.assign(inBytes.begin() + inOffset, inBytes.begin() + inOffset + length);
    return true;
}

bool Parse(const std::vector<BYTE>& inBytes, Stored& outStored)
{
    outStored = Stored();
    SECURITY_DESCRIPTOR_RELATIVE header;
    if (inBytes.size() < sizeof(header))
        return false;
    std::memcpy(&header, inBytes.data(), sizeof(header));
    if (header.Revision != SECURITY_DESCRIPTOR_REVISION || !(header.Control & SE_SELF_RELATIVE))
        return false;
    if (!SidAt(inBytes, header.Owner, outStored.Owner) || !SidAt(inBytes, header.Group, outStored.Group))
        return false;
    outStored.HasDacl = (header.Control & SE_DACL_PRESENT) != 0;
    outStored.Protected = (header.Control & SE_DACL_PROTECTED) != 0;
    if (outStored.HasDacl && header.Dacl == 0) {
        outStored.NullDacl = true;
    } else if (outStored.HasDacl) {
        ACL acl;
        if (header.Dacl + sizeof(acl) > inBytes.size())
            return false;
        std::memcpy(&acl, &inBytes[header.Dacl], sizeof(acl));
        if (header.Dacl + acl.AclSize > inBytes.size() ||
            !Acl::Read(reinterpret_cast<const ACL*>(&inBytes[header.Dacl]), outStored.Entries))
            return false;
    }
    return true;
}

// The stored part of an object's security; an object without it (or with
// one that cannot be read) has nothing stored. *outUnstored (when given) is
// set where the file system stores no extended attributes.
Stored ReadStored(const std::string& inLinuxPath, bool* outUnstored = nullptr)
{
    Stored stored;
    const ssize_t size = ExtendedAttributes::Get(inLinuxPath, cSecurityName, nullptr, 0);
    if (size < 0 && outUnstored && ExtendedAttributes::Unsupported(errno))
        *outUnstored = true;
    if (size <= 0 || static_cast<size_t>(size) > cMaxStoredSize)
        return stored;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    const ssize_t got = ExtendedAttributes::Get(inLinuxPath, cSecurityName, bytes.data(), bytes.size());
    if (got <= 0)
        return stored;
    bytes.resize(static_cast<size_t>(got));
    if (!Parse(bytes, stored))
        stored = Stored();
    return stored;
}

DWORD WriteStored(const std::string& inLinuxPath, const Stored& inStored)
{
    const std::vector<BYTE> dacl = Acl::Build(inStored.Entries);
    Acl::DescriptorParts parts;
    parts.Control = inStored.Protected ? SE_DACL_PROTECTED : 0;
    parts.Owner = inStored.Owner.empty() ? nullptr : inStored.Owner.data();
    parts.Group = inStored.Group.empty() ? nullptr : inStored.Group.data();
    parts.DaclPresent = inStored.HasDacl;
    parts.Dacl = inStored.HasDacl && !inStored.NullDacl ? reinterpret_cast<const ACL*>(dacl.data()) : nullptr;
    const std::vector<BYTE> bytes = Acl::BuildSelfRelative(parts);
    if (ExtendedAttributes::Set(inLinuxPath, cSecurityName, bytes.data(), bytes.size(), 0) != 0)
        return FileSystem::ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

// The volume root's list when none is stored: full control for SYSTEM and
// Administrators, for the creator owner of what lies below, and read and
// execute rights for Authenticated Users.
const std::vector<Acl::Entry>& DefaultRootEntries()
{
    const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    static const std::vector<Acl::Entry> cEntries = {
        {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, SidOf("S-1-5-18")},
        {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, SidOf("S-1-5-32-544")},
        {ACCESS_ALLOWED_ACE_TYPE, inherit | INHERIT_ONLY_ACE, ACCESS_MASK(GENERIC_ALL), SidOf("S-1-3-0")},
        {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, SidOf("S-1-5-11")},
    };
    return cEntries;
}

bool HasGeneric(ACCESS_MASK inMask)
{
    return (inMask & ACCESS_MASK(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL)) != 0;
}

// What a child object inherits from its folder's list, by Windows' rules:
// files take the object-inherit entries, folders the container-inherit
// ones (and keep object-inherit ones for the files below); "no propagate"
// stops at the child; creator owner and creator group become the child's
// owner and group, and generic rights are mapped, in the entries that apply
// to the child, while an inherit-only copy passes the original on.
std::vector<Acl::Entry> Inherit(const std::vector<Acl::Entry>& inFolderEntries, bool inChildIsFolder,
                                const Security::SidBytes& inOwner, const Security::SidBytes& inGroup)
{
    static const Security::SidBytes cCreatorOwner = SidOf("S-1-3-0");
    static const Security::SidBytes cCreatorGroup = SidOf("S-1-3-1");
    std::vector<Acl::Entry> inherited;
    for (const Acl::Entry& entry : inFolderEntries) {
        const bool creator = entry.Sid == cCreatorOwner || entry.Sid == cCreatorGroup;
        Acl::Entry effective = entry;
        effective.Flags = INHERITED_ACE;
        effective.Mask = Acl::MapGeneric(entry.Mask, Acl::FileMapping());
        if (entry.Sid == cCreatorOwner)
            effective.Sid = inOwner;
        else if (entry.Sid == cCreatorGroup)
            effective.Sid = inGroup;
        const BYTE inheritFlags = entry.Flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        const bool noPropagate = (entry.Flags & NO_PROPAGATE_INHERIT_ACE) != 0;
        if (!inChildIsFolder) {
            if (entry.Flags & OBJECT_INHERIT_ACE)
                inherited.push_back(effective);
            continue;
        }
        if (entry.Flags & CONTAINER_INHERIT_ACE) {
            if (noPropagate) {
                inherited.push_back(effective);
            } else if (creator || HasGeneric(entry.Mask)) {
                inherited.push_back(effective);
                Acl::Entry passOn = entry;
                passOn.Flags = static_cast<BYTE>(inheritFlags | INHERIT_ONLY_ACE | INHERITED_ACE);
                inherited.push_back(passOn);
            } else {
                Acl::Entry both = entry;
                both.Flags = static_cast<BYTE>(inheritFlags | INHERITED_ACE);
                inherited.push_back(both);
            }
        } else if ((entry.Flags & OBJECT_INHERIT_ACE) && !noPropagate) {
            Acl::Entry passOn = entry;
            passOn.Flags = static_cast<BYTE>(OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE | INHERITED_ACE);
            inherited.push_back(passOn);
        }
    }
    return inherited;
}

// The security of one level, given its folder's (null for the volume root).
void MakeLevel(const std::string& inLinuxPath, const struct stat& inStat, const ObjectSecurity* inFolder,
               ObjectSecurity& outLevel)
{
    bool unstored = false;
    const Stored stored = ReadStored(inLinuxPath, &unstored);
    outLevel = ObjectSecurity();
    outLevel.Owner = stored.Owner.empty() ? Accounts::UserSid(inStat.st_uid) : stored.Owner;
    static const Security::SidBytes cUsers = SidOf("S-1-5-32-545");
    outLevel.Group = stored.Group.empty() ? cUsers : stored.Group;
    if (unstored) {
        // The modes' list, which inherits nothing; the kernel enforces it.
        outLevel.Protected = true;
        outLevel.Dacl = AclModes::EntriesOf(inStat);
        return;
    }
    outLevel.Protected = stored.HasDacl && stored.Protected;
    outLevel.Enforced = stored.HasDacl || (inFolder && inFolder->Enforced);
    if (stored.HasDacl && stored.NullDacl) {
        outLevel.NullDacl = true;
        return;
    }
    if (stored.HasDacl)
        outLevel.Dacl = stored.Entries;
    if (!inFolder) {
        if (!stored.HasDacl)
            outLevel.Dacl = DefaultRootEntries();
        return;
    }
    if (outLevel.Protected)
        return;
    if (inFolder->NullDacl && !stored.HasDacl) {
        outLevel.NullDacl = true;  // what lies below an open folder is open too
        return;
    }
    const std::vector<Acl::Entry> inherited =
        Inherit(inFolder->Dacl, S_ISDIR(inStat.st_mode), outLevel.Owner, outLevel.Group);
    outLevel.Dacl.insert(outLevel.Dacl.end(), inherited.begin(), inherited.end());
}

// The Linux paths from the volume's folder down to the object.
std::vector<std::string> Levels(const std::string& inVolumeFolder, const std::string& inLinuxPath)
{
    std::vector<std::string> levels{inVolumeFolder};
    const std::string rest = inLinuxPath.substr(inVolumeFolder.size());
    std::string path = inVolumeFolder;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start) {
            path += (path == "/" ? "" : "/") + rest.substr(start, end - start);
            levels.push_back(path);
        }
        start = end + 1;
    }
    return levels;
}

// Whether anything is stored on the object or on a folder above it: the
// quick test that spares the walk below where no list was ever set.
bool AnythingStored(const std::string& inVolumeFolder, const std::string& inLinuxPath)
{
    if (inLinuxPath.compare(0, inVolumeFolder.size(), inVolumeFolder) != 0)
        return false;
    for (const std::string& level : Levels(inVolumeFolder, inLinuxPath))
        if (ExtendedAttributes::Get(level, cSecurityName, nullptr, 0) > 0)
            return true;
    return false;
}

// The security of the object at inLinuxPath on the volume whose folder is
// inVolumeFolder, walking down from the volume root.
DWORD ReadChain(const std::string& inVolumeFolder, const std::string& inLinuxPath, ObjectSecurity& outSecurity)
{
    if (inLinuxPath.compare(0, inVolumeFolder.size(), inVolumeFolder) != 0)
        return ERROR_PATH_NOT_FOUND;
    ObjectSecurity level;
    bool root = true;
    for (const std::string& path : Levels(inVolumeFolder, inLinuxPath)) {
        struct stat levelStat;
        if (stat(path.c_str(), &levelStat) != 0)
            return FileSystem::ErrorFromErrno(errno, root);
        ObjectSecurity child;
        MakeLevel(path, levelStat, root ? nullptr : &level, child);
        level = std::move(child);
        root = false;
    }
    outSecurity = std::move(level);
    return ERROR_SUCCESS;
}

// The list's own entries as the layer stores them: generic rights of the
// entries that apply to the object itself are mapped (an inheritable one
// keeps an inherit-only copy with the generic rights for what lies below).
std::vector<Acl::Entry> ExplicitEntries(const std::vector<Acl::Entry>& inEntries, bool inKeepInherited)
{
    std::vector<Acl::Entry> result;
    for (Acl::Entry entry : inEntries) {
        if (entry.Flags & INHERITED_ACE) {
            if (!inKeepInherited)
                continue;
            entry.Flags &= static_cast<BYTE>(~INHERITED_ACE);
        }
        if (!(entry.Flags & INHERIT_ONLY_ACE) && HasGeneric(entry.Mask)) {
            const BYTE inheritFlags = entry.Flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
            Acl::Entry effective = entry;
            effective.Mask = Acl::MapGeneric(entry.Mask, Acl::FileMapping());
            if (inheritFlags) {
                effective.Flags = 0;
                result.push_back(effective);
                entry.Flags = static_cast<BYTE>(entry.Flags | INHERIT_ONLY_ACE);
                result.push_back(entry);
            } else {
                result.push_back(effective);
            }
            continue;
        }
        result.push_back(entry);
    }
    return result;
}

// Whether what a folder's list passes to a new item in it leaves each class
// that may enter the folder (inOwnerBits, inOthersBits) at least what the
// modes give that class on the new item: on an item another user made, and
// on one of the user's own.
bool KeepsNewItems(const std::vector<Acl::Entry>& inEntries, const Acl::Identity& inOwner, mode_t inOwnerBits,
                   mode_t inOthersBits)
{
    static const Security::SidBytes cNobody = SidOf("S-1-0-0");
    static const Security::SidBytes cUsers = SidOf("S-1-5-32-545");
    const GENERIC_MAPPING& mapping = Acl::FileMapping();
    for (const bool itemIsFolder : {false, true}) {
        const mode_t modes = AclModes::NewItemModes(itemIsFolder);
        const std::vector<Acl::Entry> othersItem = Inherit(inEntries, itemIsFolder, cNobody, cUsers);
        if (inOwnerBits & 1) {
            const std::vector<Acl::Entry> ownItem = Inherit(inEntries, itemIsFolder, inOwner.User, cUsers);
            const ACCESS_MASK rights =
                Acl::Granted(othersItem, inOwner, false, mapping) & Acl::Granted(ownItem, inOwner, true, mapping);
            if ((modes >> 6) & ~AclModes::BitsOf(rights, itemIsFolder))
                return false;
        }
        const mode_t othersModes = ((modes >> 3) | modes) & 7;
        if ((inOthersBits & 1) &&
            (othersModes & ~AclModes::BitsOf(AclModes::OthersRights(othersItem, {}), itemIsFolder)))
            return false;
    }
    return true;
}

// Carries a change in the modes of an object whose file system stores no
// extended attributes. Nothing is inherited there: the entries given are
// the object's whole list. Each class gets only what the list grants it
// (the group class what every other user may); a file keeps its execute
// bits only where it had them; a folder's list must leave what the modes
// give a new item in it, as nothing else would keep what the folder passes
// on. Owner and group have no place: only the ones the object has are
// taken. What the modes cannot keep fails with ERROR_NOT_SUPPORTED before
// any change.
DWORD WriteModes(const std::string& inLinuxPath, const Change& inChange)
{
    struct stat objectStat;
    if (stat(inLinuxPath.c_str(), &objectStat) != 0)
        return FileSystem::ErrorFromErrno(errno);
    const bool folder = S_ISDIR(objectStat.st_mode);
    const Acl::Identity owner = Tokens::UserToken(objectStat.st_uid)->Who;
    static const Security::SidBytes cUsers = SidOf("S-1-5-32-545");
    if ((inChange.What & OWNER_SECURITY_INFORMATION) && !Security::Equal(inChange.Owner, owner.User.data()))
        return ERROR_NOT_SUPPORTED;
    if ((inChange.What & GROUP_SECURITY_INFORMATION) && !Security::Equal(inChange.Group, cUsers.data()))
        return ERROR_NOT_SUPPORTED;
    if (!(inChange.What & DACL_SECURITY_INFORMATION))
        return ERROR_SUCCESS;
    std::vector<Acl::Entry> entries;
    if (inChange.Dacl && !Acl::Read(inChange.Dacl, entries))
        return ERROR_INVALID_ACL;
    entries = ExplicitEntries(entries, true);
    mode_t ownerBits = 7;
    mode_t othersBits = 7;
    if (inChange.Dacl) {  // (a null list opens the object and what is made in it)
        ownerBits = AclModes::BitsOf(Acl::Granted(entries, owner, true, Acl::FileMapping()), folder);
        othersBits = AclModes::BitsOf(AclModes::OthersRights(entries, owner.User), folder);
        if (folder && !KeepsNewItems(entries, owner, ownerBits, othersBits))
            return ERROR_NOT_SUPPORTED;
    }
    const mode_t old = objectStat.st_mode & 07777;
    mode_t mode = (old & 07000) | ownerBits << 6 | othersBits << 3 | othersBits;
    if (!folder)
        mode &= ~(0111 & ~old);
    if (mode != old && chmod(inLinuxPath.c_str(), mode) != 0)
        return FileSystem::ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

}  // namespace AclStoreLocal

DWORD Read(const FileSystem::PathInfo& inInfo, ObjectSecurity& outSecurity)
{
    if (!inInfo.Exists)
        return inInfo.IsVolumeRoot ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    return AclStoreLocal::ReadChain(inInfo.VolumeFolder, inInfo.LinuxPath, outSecurity);
}

DWORD ReadFolderOf(const FileSystem::PathInfo& inInfo, ObjectSecurity& outSecurity)
{
    return AclStoreLocal::ReadChain(inInfo.VolumeFolder, inInfo.ParentLinuxPath, outSecurity);
}

ACCESS_MASK CallerRights(const ObjectSecurity& inSecurity)
{
    if (inSecurity.NullDacl)
        return FILE_ALL_ACCESS;
    const Acl::Identity who = Tokens::CurrentIdentity();
    return Acl::Granted(inSecurity.Dacl, who, who.Includes(inSecurity.Owner.data()), Acl::FileMapping());
}

DWORD Write(const std::string& inLinuxPath, const Change& inChange)
{
    bool unstored = false;
    AclStoreLocal::Stored stored = AclStoreLocal::ReadStored(inLinuxPath, &unstored);
    if (unstored)
        return AclStoreLocal::WriteModes(inLinuxPath, inChange);
    if (inChange.What & OWNER_SECURITY_INFORMATION)
        stored.Owner = Security::Copy(inChange.Owner);
    if (inChange.What & GROUP_SECURITY_INFORMATION)
        stored.Group = Security::Copy(inChange.Group);
    if (inChange.What & DACL_SECURITY_INFORMATION) {
        std::vector<Acl::Entry> entries;
        if (inChange.Dacl && !Acl::Read(inChange.Dacl, entries))
            return ERROR_INVALID_ACL;
        if (inChange.What & PROTECTED_DACL_SECURITY_INFORMATION)
            stored.Protected = true;
        else if (inChange.What & UNPROTECTED_DACL_SECURITY_INFORMATION)
            stored.Protected = false;
        stored.HasDacl = true;
        stored.NullDacl = !inChange.Dacl;
        // A protected list inherits nothing, so the entries given are all its own.
        stored.Entries = AclStoreLocal::ExplicitEntries(entries, stored.Protected);
    }
    return AclStoreLocal::WriteStored(inLinuxPath, stored);
}

DWORD CheckOpenAccess(const FileSystem::PathInfo& inInfo, DWORD inDisposition, bool inMaximumAllowed,
                      DWORD& ioAccess)
{
    // A missing object that is not to be made, and an existing one that
    // must be new, fail for that reason first.
    if (!inInfo.Exists && (inDisposition == OPEN_EXISTING || inDisposition == TRUNCATE_EXISTING))
        return ERROR_SUCCESS;
    if (inInfo.Exists && inDisposition == CREATE_NEW)
        return ERROR_SUCCESS;
    if (!AclStoreLocal::AnythingStored(inInfo.VolumeFolder, inInfo.Exists ? inInfo.LinuxPath : inInfo.ParentLinuxPath))
        return ERROR_SUCCESS;
    if (!inInfo.Exists) {
        ObjectSecurity folder;
        if (ReadFolderOf(inInfo, folder) != ERROR_SUCCESS || !folder.Enforced)
            return ERROR_SUCCESS;  // the open reports its own errors
        return (CallerRights(folder) & FILE_ADD_FILE) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }
    ObjectSecurity security;
    if (Read(inInfo, security) != ERROR_SUCCESS || !security.Enforced)
        return ERROR_SUCCESS;
    // Reading attributes and waiting on the handle come with every open.
    ACCESS_MASK granted = CallerRights(security) | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
    if ((ioAccess & DELETE) && !(granted & DELETE) && !inInfo.IsVolumeRoot) {
        ObjectSecurity folder;
        if (ReadFolderOf(inInfo, folder) == ERROR_SUCCESS && (CallerRights(folder) & FILE_DELETE_CHILD))
            granted |= DELETE;
    }
    const bool replaces = inDisposition == CREATE_ALWAYS || inDisposition == TRUNCATE_EXISTING;
    if (replaces && !(granted & FILE_WRITE_DATA))
        return ERROR_ACCESS_DENIED;
    if (inMaximumAllowed) {
        ioAccess &= granted;
        return ERROR_SUCCESS;
    }
    return (ioAccess & ~granted) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace FileSecurity
}  // namespace Win32Shim
