// The security of objects on a file system that stores no extended
// attributes: nothing of a list can be kept there, so an object's list is
// what its Linux modes grant, and a list set on it is carried by the modes
// only where they keep it at least as strict (AclStore.cpp).
//
// The modes' classes stand for accounts so: the owner class for the
// object's owner (with the groups of that user's token); the group and the
// other class for every other user, as the layer maps no Linux group to an
// account. SYSTEM and Administrators, whom Linux lets past the modes as
// root, have full control.
#pragma once

#include <sys/stat.h>

#include <vector>

#include "AclEntries.h"

namespace Win32Shim {
namespace FileSecurity {
namespace AclModes {

// The list an object's modes make: full control for SYSTEM and
// Administrators, the owner class's rights for the owner, and for Everyone
// what both the group and the other class may. A folder's entries pass to
// what is made in it, which gets modes of its own.
std::vector<Acl::Entry> EntriesOf(const struct stat& inStat);

// The permission bits of one class (read 4, write 2, execute 1) that allow
// nothing beyond the rights: writing a folder adds files and folders and
// deletes what it holds.
mode_t BitsOf(ACCESS_MASK inRights, bool inFolder);

// The rights a list leaves every user but inOwner: what it grants any other
// user (in every group each user's token has), less what it denies any
// account but inOwner.
ACCESS_MASK OthersRights(const std::vector<Acl::Entry>& inEntries, const Security::SidBytes& inOwner);

// The modes a new file or folder of this process gets (its umask applied;
// none read, none applied).
mode_t NewItemModes(bool inFolder);

}  // namespace AclModes
}  // namespace FileSecurity
}  // namespace Win32Shim
