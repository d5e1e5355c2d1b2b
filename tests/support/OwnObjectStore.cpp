/*
 * Mounts a small memory file system over the layer's object store, then uses up its room or files
 * on request and gives them back. The constructor leaves its first failure in fWhyNot, which also
 * turns SetReadOnly off. TakeRoom and TakeFiles share fFillers, whose size numbers the next filler
 * file and whose paths GiveBack removes.
 */
#include "tests/support/OwnObjectStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shim/Win32ShimSystem.h"
#include "tests/support/OwnMounts.h"

namespace GTestSupport {

namespace {

const char cFillerPrefix[] = "filler.";

}  // namespace

OwnObjectStore::OwnObjectStore(size_t inBytes, size_t inFiles) : fStore(Win32Shim::KernelObjectStore())
{
    if (fStore.empty()) {
        fWhyNot = "the layer's object store cannot be made";
        return;
    }
    // The namespace comes before the mount, so that the mount stays private, and the caller's
    // folder after it, since a folder made earlier would be hidden underneath.
    fWhyNot = EnterOwnMountNamespace();
    if (fWhyNot.empty())
        fWhyNot = MountMemoryFileSystem(fStore, inBytes, inFiles);
    if (!fWhyNot.empty())
        return;
    // The caller's folder in it, where its objects go, as its first object
    // would make it.
    fFolder = Win32Shim::KernelObjectFolder();
    if (fFolder.empty())
        fWhyNot = "no folder of the caller's own in the store " + fStore;
}

OwnObjectStore::~OwnObjectStore()
{
    // Made writable first, as the fillers cannot be unlinked from a read-only store.
    SetReadOnly(false);
    GiveBack();
}

bool OwnObjectStore::TakeRoom(size_t inLeft)
{
    const std::string path = fStore + "/" + cFillerPrefix + std::to_string(fFillers.size());
    const bool full = FillFileSystem(path, inLeft);
    // Checked apart from the result: a fill that failed midway can still leave its file, which
    // GiveBack must find.
    if (access(path.c_str(), F_OK) == 0)
        fFillers.push_back(path);
    return full;
}

bool OwnObjectStore::TakeFiles()
{
    for (;;) {
        const std::string path = fStore + "/" + cFillerPrefix + std::to_string(fFillers.size());
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // ENOSPC here means that no file is left to take; another error gives false, with the
        // files made so far still recorded.
        if (file < 0)
            return errno == ENOSPC;
        close(file);
        fFillers.push_back(path);
    }
}

bool OwnObjectStore::SetReadOnly(bool inReadOnly)
{
    return fWhyNot.empty() && SetFolderReadOnly(fStore, inReadOnly, fBound);
}

bool OwnObjectStore::GiveBack()
{
    bool given = true;
    // The unlink stands before the &&, so one failure does not stop the rest from being removed.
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
    // f_bavail counts units of f_frsize: 16 free units of 4096 bytes make 65536.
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
    // readdir promises no order, so sorting lets callers compare lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace GTestSupport
