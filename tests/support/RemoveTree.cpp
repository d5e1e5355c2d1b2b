// Removal through folder descriptors (RemoveTree.h).
#include "tests/support/RemoveTree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace GTestSupport {

namespace {

// Deeper trees than a test makes are another user's doing: left, with a
// descriptor kept for each folder on the way.
constexpr int cDeepest = 64;

// An entry that changes between two steps (another user's) is looked at
// again, a few times.
constexpr int cRounds = 4;

// Opens the folder without following a link at its last step; -1 on failure.
int OpenFolderAt(int inFolder, const char* inName)
{
    return openat(inFolder, inName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// Calls inEach with the name of each entry of the open folder (its own
// descriptor stays open and unmoved); false when it cannot be listed.
bool ForEachName(int inFolder, const std::function<void(const std::string&)>& inEach)
{
    const int listing = openat(inFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listing < 0 ? nullptr : fdopendir(listing);
    if (folder == nullptr) {
        if (listing >= 0)
            close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    for (const std::string& name : names)
        inEach(name);
    return true;
}

// Opens a folder of the caller's own that it may not list, pass or write in
// (a test's closed folder) to it, through its descriptor; false when it is
// not such a folder.
bool OpenToOwner(int inFolder)
{
    struct stat status {};
    return fstat(inFolder, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU &&
           chmod(("/proc/self/fd/" + std::to_string(inFolder)).c_str(), (status.st_mode & 07777) | S_IRWXU) == 0;
}

// The same for the folder of the name in the open folder, taken without
// following a link.
bool OpenToOwnerAt(int inFolder, const char* inName)
{
    const int folder = openat(inFolder, inName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool opened = OpenToOwner(folder);
    close(folder);
    return opened;
}

bool RemoveEntry(int inFolder, const std::string& inName, int inDepth);

// Removes every entry of the open folder; false where one stays.
bool RemoveEntries(int inFolder, int inDepth)
{
    bool removed = true;
    const auto each = [&](const std::string& inName) { removed = RemoveEntry(inFolder, inName, inDepth) && removed; };
    if (!ForEachName(inFolder, each) && !(OpenToOwner(inFolder) && ForEachName(inFolder, each)))
        return false;
    return removed;
}

// Removes the entry, a folder with what it holds, through the descriptor of
// the folder that holds it; false when it stays.
bool RemoveEntry(int inFolder, const std::string& inName, int inDepth)
{
    const char* name = inName.c_str();
    for (int round = 0; round < cRounds; ++round) {
        if (unlinkat(inFolder, name, 0) == 0 || errno == ENOENT)
            return true;
        const int error = errno;
        if (error == EACCES && OpenToOwner(inFolder))
            continue;
        if (error != EISDIR || inDepth >= cDeepest)
            return false;
        const int folder = OpenFolderAt(inFolder, name);
        if (folder < 0) {
            const int openError = errno;
            if (openError == EACCES && OpenToOwnerAt(inFolder, name))
                continue;
            if (openError == ENOENT || openError == ENOTDIR || openError == ELOOP)
                continue;  // no folder any more: what is there now goes as a file
            return false;
        }
        RemoveEntries(folder, inDepth + 1);
        close(folder);
        if (unlinkat(inFolder, name, AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        if (errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST)
            return false;
    }
    return false;
}

// The folder that holds inPath, open, and the name of inPath in it; -1 on
// failure. The path up to that folder is the caller's choice.
int OpenParent(const std::string& inPath, std::string& outName)
{
    std::string path = inPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    outName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (outName.empty() || outName == "." || outName == "..")
        return -1;
    return open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::vector<std::string> NamesIn(int inFolder)
{
    std::vector<std::string> names;
    ForEachName(inFolder, [&](const std::string& inName) { names.push_back(inName); });
    return names;
}

bool RemoveTree(const std::string& inPath)
{
    std::string name;
    const int parent = OpenParent(inPath, name);
    if (parent < 0)
        return errno == ENOENT;
    const bool removed = RemoveEntry(parent, name, 0);
    close(parent);
    return removed;
}

}  // namespace GTestSupport
