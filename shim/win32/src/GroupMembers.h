// Who is in a Linux group besides the calling user: what decides whether a
// folder whose group may write in it is the user's alone (a private group of
// the user's own, as distributions with a group per user give every user
// and its files under the umask 002).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Win32Shim {
namespace GroupMembers {

// Whether a user other than the calling one (its effective user id) is in
// the group: named as a member in the group database, or of the group as
// its primary group in the user database. Where one is, its name is put in
// outOther (ended and cut short to inOtherSize); where the databases
// cannot be read whole, the group is taken as others' too and outOther
// says so. Each group's answer is kept for the process (the databases are
// read once for it). Allocates nothing of the layer's; the C library's
// lookups may.
bool OthersIn(gid_t inGroup, char* outOther, size_t inOtherSize);

}  // namespace GroupMembers
}  // namespace Win32Shim
