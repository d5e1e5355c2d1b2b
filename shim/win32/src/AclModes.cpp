// Lists and Linux modes, for file systems without extended attributes.
#include "AclModes.h"

#include "Accounts.h"
#include "ProcFs.h"
#include "SecurityTokens.h"
#include "shim/winfile.h"

namespace Win32Shim {
namespace FileSecurity {
namespace AclModes {

namespace AclModesLocal {

// The rights the bits of one class give.
ACCESS_MASK RightsOf(mode_t inBits, bool inFolder)
{
    ACCESS_MASK rights = 0;
    if (inBits & 4)
        rights |= FILE_GENERIC_READ;
    if (inBits & 2)
        rights |= FILE_GENERIC_WRITE | (inFolder ? FILE_DELETE_CHILD : 0);
    if (inBits & 1)
        rights |= FILE_GENERIC_EXECUTE;
    return rights;
}

// Any user, as the groups of every user's token stand for it.
Acl::Identity AnyOtherUser()
{
    Acl::Identity who;
    who.Groups = Tokens::EveryUsersGroups();
    return who;
}

}  // namespace AclModesLocal

std::vector<Acl::Entry> EntriesOf(const struct stat& inStat)
{
    const bool folder = S_ISDIR(inStat.st_mode);
    const BYTE flags = folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    const mode_t others = (inStat.st_mode >> 3) & inStat.st_mode & 7;
    std::vector<Acl::Entry> entries = {
        {ACCESS_ALLOWED_ACE_TYPE, flags, FILE_ALL_ACCESS, Security::SidOf("S-1-5-18")},
        {ACCESS_ALLOWED_ACE_TYPE, flags, FILE_ALL_ACCESS, Security::SidOf("S-1-5-32-544")},
    };
    if (const ACCESS_MASK owner = AclModesLocal::RightsOf((inStat.st_mode >> 6) & 7, folder))
        entries.push_back({ACCESS_ALLOWED_ACE_TYPE, flags, owner, Accounts::UserSid(inStat.st_uid)});
    if (others)
        entries.push_back(
            {ACCESS_ALLOWED_ACE_TYPE, flags, AclModesLocal::RightsOf(others, folder), Security::SidOf("S-1-1-0")});
    return entries;
}

mode_t BitsOf(ACCESS_MASK inRights, bool inFolder)
{
    const ACCESS_MASK write = inFolder ? FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD
                                       : FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES;
    mode_t bits = 0;
    if (inRights & FILE_READ_DATA)
        bits |= 4;
    if ((inRights & write) == write)
        bits |= 2;
    if (inRights & FILE_EXECUTE)
        bits |= 1;
    return bits;
}

ACCESS_MASK OthersRights(const std::vector<Acl::Entry>& inEntries, const Security::SidBytes& inOwner)
{
    ACCESS_MASK rights = Acl::Granted(inEntries, AclModesLocal::AnyOtherUser(), false, Acl::FileMapping());
    for (const Acl::Entry& entry : inEntries)
        if (entry.Type == ACCESS_DENIED_ACE_TYPE && !(entry.Flags & INHERIT_ONLY_ACE) &&
            !Security::Equal(entry.Sid.data(), inOwner.data()))
            rights &= ~Acl::MapGeneric(entry.Mask, Acl::FileMapping());
    return rights;
}

mode_t NewItemModes(bool inFolder)
{
    mode_t mask = 0;
    ProcFs::OwnUmask(mask);
    return (inFolder ? 0777 : 0666) & ~mask;
}

}  // namespace AclModes
}  // namespace FileSecurity
}  // namespace Win32Shim
