/*
 * Wraps Linux namespace and mount calls so that a process can shape its own view of the file
 * system and then run it out of room. EnterOwnMountNamespace comes first, since the other mount
 * calls act on whatever namespace they run in. Functions that return a string give the reason for
 * a failure, the bool ones only that it failed. DropCapabilities comes after the mounts, which
 * need what it gives up.
 */
#include "tests/support/OwnMounts.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace GTestSupport {

namespace {

bool WriteProcFile(const char* inPath, const std::string& inText)
{
    std::ofstream file(inPath);
    return static_cast<bool>(file << inText << std::flush);
}

}  // namespace

std::string EnterOwnMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) {
        // Kept now, because the second unshare overwrites errno and the message reports both
        // reasons.
        const std::string asRoot = std::strerror(errno);
        // Read before the user namespace is entered: until its maps are written, ids in it show as
        // the overflow ids.
        const uid_t user = getuid();
        const gid_t group = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no mount namespace of a test's own (" + asRoot + "; in a user namespace: " + std::strerror(errno) +
                   ")";
        // Without privilege, gid_map can be written only after setgroups is denied. A map line
        // holds inside id, outside id and count: user 1000 gives "1000 1000 1".
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1"))
            return "a user namespace whose ids cannot be mapped";
    }
    // What is mounted here stays here.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts that cannot be made private: ") + std::strerror(errno);
    return std::string();
}

std::string MountMemoryFileSystem(const std::string& inFolder, size_t inBytes, size_t inFiles, bool inNoExec)
{
    const std::string options =
        "size=" + std::to_string(inBytes) + ",nr_inodes=" + std::to_string(inFiles) + ",mode=1777";
    const unsigned long flags = MS_NOSUID | MS_NODEV | (inNoExec ? MS_NOEXEC : 0);
    if (mount("tmpfs", inFolder.c_str(), "tmpfs", flags, options.c_str()) != 0)
        return "no memory file system over " + inFolder + ": " + std::strerror(errno);
    return std::string();
}

std::string EnterOwnMemoryFileSystem(const std::string& inFolder, size_t inBytes, size_t inFiles, bool inNoExec)
{
    const std::string whyNot = EnterOwnMountNamespace();
    return whyNot.empty() ? MountMemoryFileSystem(inFolder, inBytes, inFiles, inNoExec) : whyNot;
}

bool LayFolderOver(const std::string& inFolder, const std::string& inOver)
{
    return mount(inFolder.c_str(), inOver.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

std::string MountFileSystemWithoutAttributes(const std::string& inFolder)
{
    if (mount("ramfs", inFolder.c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return "no memory file system without attributes over " + inFolder + ": " + std::strerror(errno);
    return std::string();
}

bool DropCapabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Zeroes clear the effective, permitted and inheritable sets, so the calling thread cannot
    // raise the capabilities again.
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

bool SetFolderReadOnly(const std::string& inFolder, bool inReadOnly, bool& ioBound)
{
    if (!ioBound) {
        if (!inReadOnly)
            return true;
        // The remount below needs a mount point at the folder itself; ioBound keeps later calls
        // from stacking another.
        if (mount(inFolder.c_str(), inFolder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        ioBound = true;
    }
    // A bind remount replaces the mount point's flags, so nosuid and nodev are given again, and
    // leaving out MS_RDONLY makes it writable.
    const unsigned long flags = MS_REMOUNT | MS_BIND | MS_NOSUID | MS_NODEV | (inReadOnly ? MS_RDONLY : 0);
    return mount(nullptr, inFolder.c_str(), nullptr, flags, nullptr) == 0;
}

bool FillFileSystem(const std::string& inFile, size_t inLeft)
{
    const int file = open(inFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    static const char cPage[4096] = {1};
    off_t size = 0;
    for (;;) {
        const ssize_t written = write(file, cPage, sizeof cPage);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        size += written;
    }
    // Read before ftruncate and close can change errno.
    const bool full = errno == ENOSPC;
    // The pages past the new end go back to the file system.
    const off_t kept = std::max<off_t>(size - static_cast<off_t>(inLeft), 0);
    // With 1048576 bytes written and inLeft 8192, kept is 1040384; an inLeft above the size
    // empties the file.
    const bool cut = inLeft == 0 || ftruncate(file, kept) == 0;
    close(file);
    return full && cut;
}

}  // namespace GTestSupport
