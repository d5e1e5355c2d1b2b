// The layer's calls on extended attributes, through its test seam.
#include "ExtendedAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "CallFaults.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace ExtendedAttributes {

namespace ExtendedAttributesLocal {

// Whether a test fails the call on the object (errno is then set); the
// caller's last error stays as it was, as no Windows call failed. As the
// kernel, the seam checks the caller's permission (inAccess: R_OK for a
// read, W_OK for a change) before the file system answers.
bool Refused(const std::string& inLinuxPath, int inAccess)
{
    static CallFaults::Site sSite("ExtendedAttributes", true);
    if (!CallFaults::gActive.load(std::memory_order_relaxed))
        return false;
    const DWORD lastError = GetLastError();
    if (!CallFaults::CountAndCheckPath(sSite, inLinuxPath.c_str()))
        return false;
    int failure = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EOPNOTSUPP;
    if (faccessat(AT_FDCWD, inLinuxPath.c_str(), inAccess, AT_EACCESS) != 0)
        failure = errno;
    SetLastError(lastError);
    errno = failure;
    return true;
}

}  // namespace ExtendedAttributesLocal

ssize_t Get(const std::string& inLinuxPath, const char* inName, void* outValue, size_t inSize)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath, R_OK))
        return -1;
    return getxattr(inLinuxPath.c_str(), inName, outValue, inSize);
}

int Set(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize, int inFlags)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath, W_OK))
        return -1;
    return setxattr(inLinuxPath.c_str(), inName, inValue, inSize, inFlags);
}

int Remove(const std::string& inLinuxPath, const char* inName)
{
    if (ExtendedAttributesLocal::Refused(inLinuxPath, W_OK))
        return -1;
    return removexattr(inLinuxPath.c_str(), inName);
}

int SetAsOwner(const std::string& inLinuxPath, const char* inName, const void* inValue, size_t inSize)
{
    if (Set(inLinuxPath, inName, inValue, inSize, 0) == 0)
        return 0;
    if (errno != EACCES)
        return -1;
    struct stat objectStat;
    if (stat(inLinuxPath.c_str(), &objectStat) != 0 || objectStat.st_uid != geteuid() ||
        (objectStat.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    if (Get(inLinuxPath, inName, nullptr, 0) < 0 && Unsupported(errno))
        return -1;
    const mode_t modes = objectStat.st_mode & 07777;
    if (chmod(inLinuxPath.c_str(), modes | S_IWUSR) != 0) {
        errno = EACCES;
        return -1;
    }
    const int result = Set(inLinuxPath, inName, inValue, inSize, 0);
    const int failure = errno;
    chmod(inLinuxPath.c_str(), modes);
    errno = failure;
    return result;
}

}  // namespace ExtendedAttributes
}  // namespace Win32Shim
