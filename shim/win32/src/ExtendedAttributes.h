// The layer's calls on extended attributes, where it keeps what Linux has no
// place for (a file's attribute word and creation time, the link to its
// named streams, its security). Every call goes through here, so that a test
// can give a root or a folder the file system of one that stores none (the
// call "ExtendedAttributes" of the layer's call faults, shim/Win32ShimFaults.h).
// Each returns what its system call returns, with errno.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

namespace Win32Shim {
namespace ExtendedAttributes {

ssize_t Get(const std::string& inLinuxPath, const char* inName, void* outValue, size_t inSize);
int Set(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize, int inFlags);
int Remove(const std::string& inLinuxPath, const char* inName);

// Whether a call's errno says that the file system stores no extended
// attributes (exFAT, NFSv3, CIFS without them), rather than that it refused one.
inline bool Unsupported(int inError)
{
    return inError == ENOTSUP || inError == EOPNOTSUPP;
}

}  // namespace ExtendedAttributes
}  // namespace Win32Shim
