#include "tests/support/OwnObjectStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "shim/Win32ShimSystem.h"

namespace GTestSupport {

namespace {

const char cFillerPrefix[] = "filler.";

bool WriteProcFile(const char* inPath, const std::string& inText)
{
    std::ofstream file(inPath);
    return static_cast<bool>(file << inText << std::flush);
}

// A mount namespace of the caller's own: as root, or in a user namespace
// where the caller keeps its user and group. The reason when neither.
std::string EnterOwnMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) {
        const std::string asRoot = std::strerror(errno);
        const uid_t user = getuid();
        const gid_t group = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no mount namespace of a test's own (" + asRoot + "; in a user namespace: " + std::strerror(errno) +
                   ")";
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

}  // namespace

OwnObjectStore::OwnObjectStore(size_t inBytes, size_t inFiles) : fStore(Win32Shim::KernelObjectStore())
{
    if (fStore.empty()) {
        fWhyNot = "the layer's object store cannot be made";
        return;
    }
    fWhyNot = EnterOwnMountNamespace();
    if (!fWhyNot.empty())
        return;
    const std::string options =
        "size=" + std::to_string(inBytes) + ",nr_inodes=" + std::to_string(inFiles) + ",mode=1777";
    if (mount("tmpfs", fStore.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        fWhyNot = "no memory file system over " + fStore + ": " + std::strerror(errno);
        return;
    }
    // The caller's folder in it, where its objects go, as its first object
    // would make it.
    fFolder = Win32Shim::KernelObjectFolder();
    if (fFolder.empty())
        fWhyNot = "no folder of the caller's own in the store " + fStore;
}

OwnObjectStore::~OwnObjectStore()
{
    SetReadOnly(false);
    GiveBack();
}

bool OwnObjectStore::TakeRoom(size_t inLeft)
{
    const std::string path = fStore + "/" + cFillerPrefix + std::to_string(fFillers.size());
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    fFillers.push_back(path);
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
    const bool full = errno == ENOSPC;
    // The pages past the new end go back to the store.
    const off_t kept = std::max<off_t>(size - static_cast<off_t>(inLeft), 0);
    const bool cut = inLeft == 0 || ftruncate(file, kept) == 0;
    close(file);
    return full && cut;
}

bool OwnObjectStore::TakeFiles()
{
    for (;;) {
        const std::string path = fStore + "/" + cFillerPrefix + std::to_string(fFillers.size());
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0)
            return errno == ENOSPC;
        close(file);
        fFillers.push_back(path);
    }
}

bool OwnObjectStore::SetReadOnly(bool inReadOnly)
{
    if (!fWhyNot.empty())
        return false;
    if (!fBound) {
        if (!inReadOnly)
            return true;
        if (mount(fStore.c_str(), fStore.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        fBound = true;
    }
    const unsigned long flags = MS_REMOUNT | MS_BIND | MS_NOSUID | MS_NODEV | (inReadOnly ? MS_RDONLY : 0);
    return mount(nullptr, fStore.c_str(), nullptr, flags, nullptr) == 0;
}

bool OwnObjectStore::GiveBack()
{
    bool given = true;
    for (const std::string& path : fFillers)
        given = unlink(path.c_str()) == 0 && given;
    fFillers.clear();
    return given;
}

bool OwnObjectStore::GetFree(uint64_t& outBytes, uint64_t& outFiles) const
{
    struct statvfs status;
    if (statvfs(fStore.c_str(), &status) != 0)
        return false;
    outBytes = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    outFiles = status.f_favail;
    return true;
}

std::vector<std::string> OwnObjectStore::Names() const
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(fFolder.c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace GTestSupport
