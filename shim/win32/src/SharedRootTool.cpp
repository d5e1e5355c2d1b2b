// The administrator's tool for a layer root that several users share
// (win32shim-share-root): it looks at every place first, changing nothing
// when one is wrong, then makes the shared folders for every user.
//
// What it reports as ready is what the layer trusts (SharedFolders.h): the
// kernel folder, where the root's object service keeps its socket, owned by
// the service's account in a root where nobody but its owner makes entries;
// the profiles' folder and the common application data owned by root or by
// the owner of drive C:'s folder, none of them a link; and the folder of the
// machine's registry keys (RegistryHive.h), the caller's, which every user
// reads and only the caller writes. So the caller (root, or the owner of the
// root) owns the root and drive C:'s folder, and no ordinary user but the
// caller may replace the root from above: such a user could move the users'
// shared folders aside, with every user's profile and registry in them.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "ScopedDescriptor.h"
#include "SharedFolders.h"
#include "TextLines.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"

namespace Win32Shim {
namespace SharedFolders {

namespace SharedRootToolLocal {

const int cFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string ParentOf(const std::string& inPath)
{
    const size_t slash = inPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : inPath.substr(0, slash);
}

// Adds the real folder of the path (when it exists) and every folder above
// it.
void AddRealChain(const std::string& inPath, std::set<std::string>& ioFolders)
{
    char real[PATH_MAX];
    if (!realpath(inPath.c_str(), real))
        return;
    for (std::string folder = real;; folder = ParentOf(folder)) {
        ioFolders.insert(folder);
        if (folder == "/")
            return;
    }
}

// Whether no ordinary user but the caller may replace the root from above:
// the folders above it, those of its real path and those that hold a link
// named on the way to it (a link is replaced in its folder), are owned by
// root or the caller, and no one else may replace what they hold.
bool CheckAbove(const std::string& inRoot, std::string& outMessage)
{
    std::set<std::string> folders;
    char real[PATH_MAX];
    if (realpath(inRoot.c_str(), real))
        AddRealChain(ParentOf(real), folders);
    for (std::string folder = ParentOf(inRoot);; folder = ParentOf(folder)) {
        AddRealChain(folder, folders);
        if (folder == "/")
            break;
    }
    const uid_t caller = geteuid();
    bool safe = true;
    for (const std::string& folder : folders) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0)
            continue;
        if (status.st_uid != 0 && status.st_uid != caller) {
            outMessage += folder + ": belongs to " + UserText(status.st_uid) +
                          ", who could replace the root below it with every user's folders; give it to root\n";
            safe = false;
        } else if (OthersMayReplace(status)) {
            outMessage += folder + ": users other than its owner may replace what it holds, the root below it " +
                          "included (they may write in it, and it has no sticky bit); give it the sticky bit or " +
                          "put the root elsewhere\n";
            safe = false;
        }
    }
    return safe;
}

// What a place below the root is.
enum class Role {
    Shared,  // a shared folder: the caller's, or taken over by root
    Top,     // drive C:'s folder or a folder on the way to it: the caller's
    Kernel,  // the kernel folder: the service's account's, or given to it by root
};

// Whether the root (inIsRoot) or a folder on the way to drive C:'s folder, of
// that status, is the caller's: another user who owned it could replace the
// shared folders in it, with all that every user keeps in them. Checked when
// it is looked at and again when it is opened to make the shared folders in
// it, as another user may make it in between where it was missing. False
// with outMessage saying why.
bool IsCallersTop(const struct stat& inStatus, const std::string& inPath, bool inIsRoot, std::string& outMessage)
{
    const uid_t caller = geteuid();
    if (inStatus.st_uid == caller)
        return true;
    if (inIsRoot)
        outMessage += inPath + (caller != 0 ? std::string(": only root or the owner of the root may make its "
                                                          "shared folders\n")
                                            : ": belongs to " + UserText(inStatus.st_uid) +
                                                  ", who could move aside what every user keeps in it; give "
                                                  "it to root, or let its owner run the command\n");
    else
        outMessage += inPath + ": belongs to " + UserText(inStatus.st_uid) +
                      (caller == 0 ? ", who could replace the folders every user shares in it; give it to root\n"
                                   : ", so that the folders every user shares that the root's owner makes in it "
                                     "would not be trusted; run the command as root\n");
    return false;
}

// Looks at the folder inLeaf of the folder open as inParent, without
// following a link: true when it is missing (outFolder stays -1) or a real
// folder the caller may make the root's shared folders in (outFolder opens
// it); false with outMessage saying why not.
bool LookAtFolder(int inParent, const std::string& inLeaf, const std::string& inPath, Role inRole,
                  ScopedDescriptor& outFolder, std::string& outMessage)
{
    struct stat status {};
    if (fstatat(inParent, inLeaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        outMessage += inPath + ": cannot be looked at: " + std::strerror(errno) + "\n";
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        outMessage += inPath + ": is a link; remove it and run the command again\n";
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        outMessage += inPath + ": is not a folder; remove it and run the command again\n";
        return false;
    }
    const uid_t caller = geteuid();
    if (status.st_uid != caller && inRole != Role::Top && caller != 0) {
        outMessage += inPath + ": belongs to another user; remove it as root, or run the command as root\n";
        return false;
    }
    if (inRole == Role::Top && !IsCallersTop(status, inPath, false, outMessage))
        return false;
    outFolder.Reset(openat(inParent, inLeaf.c_str(), cFolderFlags));
    if (outFolder.Get() < 0) {
        outMessage += inPath + ": cannot be opened as a folder: " + std::strerror(errno) + "\n";
        return false;
    }
    return true;
}

// The entry of the folder that the Windows name means, as the layer looks
// it up: the exact name, else the first name (in byte order) equal to it
// but for case; the exact name when there is none.
std::string FindLeaf(int inFolder, const std::u16string& inName)
{
    const std::string exact = ToUtf8(inName);
    struct stat status {};
    if (fstatat(inFolder, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    const int listed = dup(inFolder);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return exact;
    }
    const std::u16string wanted = FileSystem::UpcaseName(inName);
    std::string found;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && (found.empty() || name < found) &&
            FileSystem::UpcaseName(FileSystem::WindowsName(name)) == wanted)
            found = name;
    }
    closedir(listing);
    return found.empty() ? exact : found;
}

const char cRegistryLeaf[] = "registry";

// The folder of the machine's registry keys as found: true when it is
// missing, or a real folder of the caller's in which the hive and its lock
// are missing or regular files of the caller's. Another user's folder would
// let that user change every user's machine keys (its keys are not the
// machine's, and are not taken over), and another user's file there would
// be read by nobody or keep the caller's changes out.
bool LookAtRegistry(int inTop, const std::string& inPath, std::string& outMessage)
{
    struct stat status {};
    if (fstatat(inTop, cRegistryLeaf, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        outMessage += inPath + ": cannot be looked at: " + std::strerror(errno) + "\n";
        return false;
    }
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode)) {
        outMessage += inPath + (S_ISLNK(status.st_mode) ? ": is a link" : ": is not a folder") +
                      "; remove it and run the command again\n";
        return false;
    }
    if (status.st_uid != geteuid()) {
        outMessage += inPath + (status.st_uid == 0 ? std::string(": belongs to root; run the command as root\n")
                                                   : ": belongs to " + UserText(status.st_uid) +
                                                         ", who could change every user's machine keys in it; move "
                                                         "it aside (the machine's keys then start as a fresh "
                                                         "system's) and run the command again\n");
        return false;
    }
    ScopedDescriptor folder(openat(inTop, cRegistryLeaf, cFolderFlags));
    if (!folder) {
        outMessage += inPath + ": cannot be opened as a folder: " + std::strerror(errno) + "\n";
        return false;
    }
    for (const char* leaf : {"hive.txt", "hive.lock"}) {
        struct stat entry {};
        if (fstatat(folder.Get(), leaf, &entry, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            continue;
        if (!S_ISREG(entry.st_mode) || entry.st_uid != geteuid()) {
            outMessage += inPath + "/" + leaf + ": is not a file of the caller's; remove it and run the command " +
                          "again\n";
            return false;
        }
    }
    return true;
}

// The folder of the machine's registry keys, made by the caller (who alone
// writes them) for every user to read: mode 0755 whatever the umask.
bool PrepareRegistry(int inTop, const std::string& inPath, std::string& outMessage)
{
    if (mkdirat(inTop, cRegistryLeaf, 0700) != 0 && errno != EEXIST) {
        outMessage += inPath + ": cannot be made: " + std::strerror(errno) + "\n";
        return false;
    }
    ScopedDescriptor folder(openat(inTop, cRegistryLeaf, cFolderFlags));
    struct stat status {};
    if (!folder || fstat(folder.Get(), &status) != 0) {
        outMessage += inPath + ": is a link or not a folder; remove it and run the command again\n";
        return false;
    }
    if (status.st_uid != geteuid()) {
        outMessage += inPath + ": belongs to " + UserText(status.st_uid) + "; move it aside and run the command again\n";
        return false;
    }
    if (fchmod(folder.Get(), 0755) != 0) {
        outMessage += inPath + ": cannot be given its modes: " + std::strerror(errno) + "\n";
        return false;
    }
    outMessage += inPath + ": ready\n";
    return true;
}

// Lets every user enter and list the folder (a root or a folder on the way
// to drive C:'s): a root that the layer made at its user's first call is
// that user's alone until it is shared.
bool LetEveryUserIn(int inFolder, const std::string& inPath, std::string& outMessage)
{
    struct stat status {};
    if (fstat(inFolder, &status) != 0 || (status.st_mode & 0055) == 0055)
        return true;
    if (fchmod(inFolder, (status.st_mode & 07777) | 0055) != 0) {
        outMessage += inPath + ": cannot be opened to every user: " + std::strerror(errno) + "\n";
        return false;
    }
    outMessage += inPath + ": opened to every user\n";
    return true;
}

// Makes (when missing) and opens the folder inLeaf of inParent without
// following a link, mode 0755 whatever the umask; one found there is used
// only when it is the caller's (IsCallersTop). -1 with outMessage set.
int MakeTopFolder(int inParent, const std::string& inLeaf, const std::string& inPath, std::string& outMessage)
{
    const bool made = mkdirat(inParent, inLeaf.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
        outMessage += inPath + ": cannot be made: " + std::strerror(errno) + "\n";
        return -1;
    }
    ScopedDescriptor folder(openat(inParent, inLeaf.c_str(), cFolderFlags));
    struct stat status {};
    if (!folder || fstat(folder.Get(), &status) != 0) {
        outMessage += inPath + ": cannot be opened as a folder: " + std::strerror(errno) + "\n";
        return -1;
    }
    if (!IsCallersTop(status, inPath, false, outMessage))
        return -1;
    if (made && fchmod(folder.Get(), 0755) != 0) {
        outMessage += inPath + ": cannot be given its modes: " + std::strerror(errno) + "\n";
        return -1;
    }
    if (!made && !LetEveryUserIn(folder.Get(), inPath, outMessage))
        return -1;
    return folder.Release();
}

// Gives the folder the sticky bit when others may write in it without it.
bool KeepEntriesTheirOwners(int inFolder, const std::string& inPath, std::string& outMessage)
{
    struct stat status {};
    if (fstat(inFolder, &status) != 0 || !OthersMayReplace(status))
        return true;
    if (fchmod(inFolder, (status.st_mode & 07777) | S_ISVTX) != 0) {
        outMessage += inPath + ": cannot be given the sticky bit: " + std::strerror(errno) + "\n";
        return false;
    }
    outMessage += inPath + ": given the sticky bit\n";
    return true;
}

// One shared folder that PrepareRoot makes: inLeaf in the folder open as
// inParent, owned by the caller (root takes over one another user made),
// with the modes given. A descriptor, or -1 with outMessage set.
int PrepareFolder(int inParent, const std::string& inLeaf, const std::string& inPath, mode_t inMode,
                  std::string& outMessage)
{
    if (mkdirat(inParent, inLeaf.c_str(), 0700) != 0 && errno != EEXIST) {
        outMessage += inPath + ": cannot be made: " + std::strerror(errno) + "\n";
        return -1;
    }
    const int folder = openat(inParent, inLeaf.c_str(), cFolderFlags);
    if (folder < 0) {
        outMessage += inPath + (errno == ELOOP || errno == ENOTDIR
                                    ? ": is a link or not a folder; remove it and run the command again\n"
                                    : std::string(": cannot be opened: ") + std::strerror(errno) + "\n");
        return -1;
    }
    struct stat status {};
    const uid_t caller = geteuid();
    bool done = fstat(folder, &status) == 0;
    if (done && status.st_uid != caller) {
        if (caller != 0) {
            outMessage += inPath + ": belongs to another user; remove it as root, or run the command as root\n";
            close(folder);
            return -1;
        }
        done = fchown(folder, 0, 0) == 0;
    }
    if (!done || fchmod(folder, inMode) != 0) {
        outMessage += inPath + ": cannot be given its owner and modes: " + std::strerror(errno) + "\n";
        close(folder);
        return -1;
    }
    outMessage += inPath + ": ready\n";
    return folder;
}

// The root's kernel folder, where its object service keeps its socket and
// lock: the service's account's (root gives it to that account), every
// user's to enter, nobody else's to write. A descriptor, or -1 with
// outMessage set.
int PrepareKernel(int inTop, const std::string& inPath, uid_t inAccount, gid_t inGroup, std::string& outMessage)
{
    if (mkdirat(inTop, "kernel", 0700) != 0 && errno != EEXIST) {
        outMessage += inPath + ": cannot be made: " + std::strerror(errno) + "\n";
        return -1;
    }
    ScopedDescriptor folder(openat(inTop, "kernel", cFolderFlags));
    struct stat status {};
    if (!folder || fstat(folder.Get(), &status) != 0) {
        outMessage += inPath + ": is a link or not a folder; remove it and run the command again\n";
        return -1;
    }
    if (status.st_uid != inAccount && geteuid() != 0) {
        outMessage += inPath + ": belongs to another user; run the command as root\n";
        return -1;
    }
    if ((status.st_uid != inAccount && fchown(folder.Get(), inAccount, inGroup) != 0) ||
        fchmod(folder.Get(), 0755) != 0) {
        outMessage += inPath + ": cannot be given its owner and modes: " + std::strerror(errno) + "\n";
        return -1;
    }
    outMessage += inPath + ": ready, the object service's (" + UserText(inAccount) + ")\n";
    return folder.Release();
}

// Takes write access to the root from everyone but its owner: nobody else
// may put a kernel folder of theirs there before the administrator does.
bool CloseToOthersEntries(int inFolder, const std::string& inPath, std::string& outMessage)
{
    struct stat status {};
    if (fstat(inFolder, &status) != 0 || (status.st_mode & 0022) == 0)
        return true;
    if (fchmod(inFolder, status.st_mode & 07755) != 0) {
        outMessage += inPath + ": cannot be closed to other users' entries: " + std::strerror(errno) + "\n";
        return false;
    }
    outMessage += inPath + ": closed to other users' entries\n";
    return true;
}

}  // namespace SharedRootToolLocal

bool PrepareRoot(uid_t inAccount, gid_t inGroup, std::string& outMessage)
{
    using namespace SharedRootToolLocal;
    const Settings& settings = GetSettings();
    std::string root = settings.RootFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || root[0] != '/') {
        outMessage = "the root must be an absolute path\n";
        return false;
    }
    // Drive C:'s folder, as the folders on the way to it from the root.
    std::string drive;
    for (const Drive& mapping : settings.Drives)
        if (mapping.Letter == 'C')
            drive = mapping.LinuxFolder;
    while (drive.size() > 1 && drive.back() == '/')
        drive.pop_back();
    std::vector<std::string> driveSteps;
    if (!drive.empty()) {
        if (drive.compare(0, root.size() + 1, root + "/") != 0) {
            outMessage = drive + ": drive C:'s folder must lie below the root\n";
            return false;
        }
        for (std::string& step : SplitAt(drive.substr(root.size() + 1), '/'))
            if (!step.empty())
                driveSteps.push_back(std::move(step));
    }

    // First a look at every place, which changes nothing.
    if (!CheckAbove(root, outMessage))
        return false;
    ScopedDescriptor top(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0 && errno != ENOENT) {
        outMessage += root + ": cannot be opened as a folder: " + std::strerror(errno) + "\n";
        return false;
    }
    if (top) {
        struct stat rootStatus {};
        if (fstat(top.Get(), &rootStatus) != 0) {
            outMessage += root + ": cannot be looked at: " + std::strerror(errno) + "\n";
            return false;
        }
        if (!IsCallersTop(rootStatus, root, true, outMessage))
            return false;
        ScopedDescriptor kernel;
        if (!LookAtFolder(top.Get(), "kernel", root + "/kernel", Role::Kernel, kernel, outMessage))
            return false;
        if (!LookAtRegistry(top.Get(), root + "/" + cRegistryLeaf, outMessage))
            return false;
        ScopedDescriptor step;
        int parent = top.Get();
        std::string path = root;
        for (const std::string& leaf : driveSteps) {
            ScopedDescriptor next;
            path += "/" + leaf;
            if (!LookAtFolder(parent, leaf, path, Role::Top, next, outMessage))
                return false;
            step.Reset(next.Release());
            parent = step.Get();
            if (parent < 0)
                break;
        }
        if (parent >= 0 && !driveSteps.empty()) {
            for (const char16_t* name : {u"Users", u"ProgramData"}) {
                const std::string leaf = FindLeaf(parent, name);
                ScopedDescriptor shared;
                if (!LookAtFolder(parent, leaf, drive + "/" + leaf, Role::Shared, shared, outMessage))
                    return false;
            }
        }
    }

    // Then the making, every step below the root opened without following a
    // link.
    if (top.Get() < 0) {
        std::string path = root;
        if (!MakeFolders(&path[0])) {
            outMessage += root + ": cannot be made: " + std::strerror(errno) + "\n";
            return false;
        }
        top.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat rootStatus {};
        if (!top || fstat(top.Get(), &rootStatus) != 0) {
            outMessage += root + ": cannot be opened as a folder: " + std::strerror(errno) + "\n";
            return false;
        }
        // Missing when looked at: another user may have made it since.
        if (!IsCallersTop(rootStatus, root, true, outMessage))
            return false;
    }
    if (!CloseToOthersEntries(top.Get(), root, outMessage) || !LetEveryUserIn(top.Get(), root, outMessage))
        return false;
    ScopedDescriptor kernel(PrepareKernel(top.Get(), root + "/kernel", inAccount, inGroup, outMessage));
    if (kernel.Get() < 0 || !PrepareRegistry(top.Get(), root + "/" + cRegistryLeaf, outMessage))
        return false;
    if (driveSteps.empty())
        return true;
    ScopedDescriptor driveFolder(dup(top.Get()));
    std::string path = root;
    for (const std::string& leaf : driveSteps) {
        path += "/" + leaf;
        driveFolder.Reset(MakeTopFolder(driveFolder.Get(), leaf, path, outMessage));
        if (driveFolder.Get() < 0)
            return false;
    }
    if (!KeepEntriesTheirOwners(driveFolder.Get(), drive, outMessage))
        return false;
    bool done = true;
    for (const char16_t* name : {u"Users", u"ProgramData"}) {
        const std::string leaf = FindLeaf(driveFolder.Get(), name);
        ScopedDescriptor shared(PrepareFolder(driveFolder.Get(), leaf, drive + "/" + leaf, 01777, outMessage));
        done = done && shared;
    }
    return done;
}

}  // namespace SharedFolders

bool PrepareSharedRoot(uid_t inAccount, gid_t inGroup, std::string& outMessage)
{
    return SharedFolders::PrepareRoot(inAccount, inGroup, outMessage);
}

}  // namespace Win32Shim
