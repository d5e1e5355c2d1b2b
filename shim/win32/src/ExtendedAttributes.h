// The layer's calls on extended attributes, where it keeps what Linux has no
// place for (a file's attribute word and creation time, the link to its
// named streams, its security). Every call goes through here, so that a test
// can give a root or a folder the file system of one that stores none (the
// call "ExtendedAttributes" of the layer's call faults, shim/Win32ShimFaults.h),
// which answers as the kernel does there: the object's permissions first
// (EACCES where the caller may not read it, or write it for a change), then
// the file system. Each returns what its system call returns, with errno.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

namespace Win32Shim {
namespace ExtendedAttributes {

ssize_t Get(const std::string& inLinuxPath, const char* inName, void* outValue, size_t inSize);
int Set(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize, int inFlags);
int Remove(const std::string& inLinuxPath, const char* inName);

// Stores the attribute as the object's owner may on Windows whatever its
// modes say. The kernel checks write permission before it asks the file
// system, so an object nobody may write answers EACCES also where no
// attribute could be stored. Another user's object stays refused (EACCES);
// for the owner the file system is asked then by a read, which needs only
// read permission (a file system that stores none fails as Set fails
// there), and where it keeps attributes, the owner lends herself write
// permission for the one call and gives it back.
int SetAsOwner(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize);

// Whether a call's errno says that the file system stores no extended
// attributes (exFAT, NFSv3, CIFS without them), rather than that it refused one.
inline bool Unsupported(int inError)
{
    return inError == ENOTSUP || inError == EOPNOTSUPP;
}

}  // namespace ExtendedAttributes
}  // namespace Win32Shim
