// The layer's calls on extended attributes, through its test seam.
#include "ExtendedAttributes.h"

#include <sys/xattr.h>

#include "CallFaults.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace ExtendedAttributes {

namespace ExtendedAttributesLocal {

// Whether a test fails the call on the object (errno is then set); the
// caller's last error stays as it was, as no Windows call failed.
bool Refused(const std::string& inLinuxPath)
{
    static CallFaults::Site sSite("ExtendedAttributes", true);
    if (!CallFaults::gActive.load(std::memory_order_relaxed))
        return false;
    const DWORD lastError = GetLastError();
    if (!CallFaults::CountAndCheckPath(sSite, inLinuxPath.c_str()))
        return false;
    const int failure = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EOPNOTSUPP;
    SetLastError(lastError);
    errno = failure;
    return true;
}

}  // namespace ExtendedAttributesLocal

ssize_t Get(const std::string& inLinuxPath, const char* inName, void* outValue, size_t inSize)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath))
        return -1;
    return getxattr(inLinuxPath.c_str(), inName, outValue, inSize);
}

int Set(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize, int inFlags)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath))
        return -1;
    return setxattr(inLinuxPath.c_str(), inName, inValue, inSize, inFlags);
}

int Remove(const std::string& inLinuxPath, const char* inName)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath))
        return -1;
    return removexattr(inLinuxPath.c_str(), inName);
}

}  // namespace ExtendedAttributes
}  // namespace Win32Shim
