#include "FolderNameIndex.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "FileSystem.h"
#include "FolderListing.h"

namespace Win32Shim {
namespace FileSystem {

namespace FolderNameIndexLocal {

// Watches are a per-user resource shared with other programs: only the
// folders used last keep theirs.
const size_t cMaxFolders = 32;
const uint32_t cWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// File systems whose every change inotify reports (local ones).
bool IsLocalFileSystem(const std::string& inFolder)
{
    struct statfs info;
    if (statfs(inFolder.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x794C7630:  // overlayfs
        return true;
    default:
        return false;
    }
}

struct Folder {
    Folder() = default;
    Folder(Folder&& ioOther) noexcept
        : fDevice(ioOther.fDevice), fInode(ioOther.fInode), fHandle(ioOther.fHandle), fNames(std::move(ioOther.fNames))
    {
        ioOther.fHandle = -1;
    }
    Folder& operator=(Folder&& ioOther) noexcept
    {
        std::swap(fDevice, ioOther.fDevice);
        std::swap(fInode, ioOther.fInode);
        std::swap(fHandle, ioOther.fHandle);
        std::swap(fNames, ioOther.fNames);
        return *this;
    }
    ~Folder()
    {
        if (fHandle >= 0)
            close(fHandle);
    }

    dev_t fDevice = 0;
    ino_t fInode = 0;
    // The folder itself, whatever path leads to it later: a removed name is
    // looked for in it.
    int fHandle = -1;
    std::unordered_map<std::u16string, std::set<std::string>> fNames;  // upcased Windows name -> Linux names

    void Add(const std::string& inLinuxName) { fNames[UpcaseName(WindowsName(inLinuxName))].insert(inLinuxName); }
    // Drops a name that an event reports removed, unless the folder holds it
    // again by now: one call that exchanges two names reports moved from a,
    // moved to b, moved from b, moved to a, and both names stay.
    void Remove(const std::string& inLinuxName)
    {
        struct stat entry;
        if (fstatat(fHandle, inLinuxName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            return;
        const auto found = fNames.find(UpcaseName(WindowsName(inLinuxName)));
        if (found == fNames.end())
            return;
        found->second.erase(inLinuxName);
        if (found->second.empty())
            fNames.erase(found);
    }
};

class Index {
public:
    bool Find(const std::string& inFolder, const std::u16string& inWanted, std::vector<std::string>& outCandidates)
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!Ready())
            return false;
        Drain();
        struct stat folderStat;
        if (stat(inFolder.c_str(), &folderStat) != 0)
            return false;
        auto path = fWatches.find(inFolder);
        if (path != fWatches.end()) {
            // A folder above may have been renamed: the path names another
            // folder now, whose index (if any) is found by its watch.
            const Folder& known = fFolders.at(path->second);
            if (known.fDevice != folderStat.st_dev || known.fInode != folderStat.st_ino) {
                fWatches.erase(path);
                path = fWatches.end();
            }
        }
        if (path == fWatches.end())
            return false;
        Use(path->second);
        const Folder& folder = fFolders.at(path->second);
        const auto names = folder.fNames.find(inWanted);
        outCandidates.clear();
        if (names != folder.fNames.end())
            outCandidates.assign(names->second.begin(), names->second.end());
        return true;
    }

    void Add(const std::string& inFolder)
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!Ready())
            return;
        Drain();
        struct stat folderStat;
        if (stat(inFolder.c_str(), &folderStat) == 0)
            Watch(inFolder, folderStat);
    }

private:
    // The inotify instance of this process: a child made by fork without exec
    // shares its parent's, whose events either may take, so it makes its own.
    bool Ready()
    {
        if (fFd >= 0 && fOwner == getpid())
            return true;
        if (fFd >= 0)
            close(fFd);
        fFolders.clear();
        fWatches.clear();
        fOrder.clear();
        fOwner = getpid();
        fFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fFd >= 0;
    }

    // Applies every change reported so far.
    void Drain()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = read(fFd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Apply(*event);
            }
        }
    }

    void Apply(const inotify_event& inEvent)
    {
        if (inEvent.mask & IN_Q_OVERFLOW) {
            // Changes were lost: nothing indexed can be trusted.
            for (const auto& folder : fFolders)
                inotify_rm_watch(fFd, folder.first);
            fFolders.clear();
            fWatches.clear();
            fOrder.clear();
            return;
        }
        const auto folder = fFolders.find(inEvent.wd);
        if (folder == fFolders.end())
            return;  // a watch given up before
        if (inEvent.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            Forget(inEvent.wd);
            return;
        }
        if (inEvent.len == 0)
            return;
        const std::string name(inEvent.name);
        if (inEvent.mask & (IN_CREATE | IN_MOVED_TO))
            folder->second.Add(name);
        if (inEvent.mask & (IN_DELETE | IN_MOVED_FROM))
            folder->second.Remove(name);
    }

    // Watches the folder first, then reads it: a change made while it is
    // read is reported and applied at the next lookup.
    bool Watch(const std::string& inFolder, const struct stat& inStat)
    {
        if (!IsLocalFileSystem(inFolder))
            return false;
        const int wd = inotify_add_watch(fFd, inFolder.c_str(), cWatchedEvents);
        if (wd < 0)
            return false;
        const auto known = fFolders.find(wd);
        if (known != fFolders.end() && known->second.fDevice == inStat.st_dev &&
            known->second.fInode == inStat.st_ino) {
            // The same folder under another path: one index serves both.
            fWatches[inFolder] = wd;
            Use(wd);
            return true;
        }
        FolderListing listing(inFolder.c_str());
        if (!listing) {
            inotify_rm_watch(fFd, wd);
            return false;
        }
        Folder folder;
        folder.fDevice = inStat.st_dev;
        folder.fInode = inStat.st_ino;
        folder.fHandle = open(inFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat handleStat;
        if (folder.fHandle < 0 || fstat(folder.fHandle, &handleStat) != 0 || handleStat.st_dev != inStat.st_dev ||
            handleStat.st_ino != inStat.st_ino) {
            inotify_rm_watch(fFd, wd);
            return false;
        }
        while (dirent* entry = listing.Next()) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                folder.Add(name);
        }
        fFolders[wd] = std::move(folder);
        fWatches[inFolder] = wd;
        Use(wd);
        while (fFolders.size() > cMaxFolders) {
            const int oldest = fOrder.back();
            inotify_rm_watch(fFd, oldest);
            Forget(oldest);
        }
        return true;
    }

    void Use(int inWatch)
    {
        fOrder.remove(inWatch);
        fOrder.push_front(inWatch);
    }

    void Forget(int inWatch)
    {
        fFolders.erase(inWatch);
        fOrder.remove(inWatch);
        for (auto path = fWatches.begin(); path != fWatches.end();)
            path = path->second == inWatch ? fWatches.erase(path) : std::next(path);
    }

    std::mutex fLock;
    int fFd = -1;
    pid_t fOwner = 0;
    std::map<int, Folder> fFolders;          // by watch descriptor
    std::map<std::string, int> fWatches;     // folder path -> watch descriptor
    std::list<int> fOrder;                   // watch descriptors, the last used first
};

Index& TheIndex()
{
    static Index* index = new Index;  // lives as long as the process, as the layer's other tables
    return *index;
}

}  // namespace FolderNameIndexLocal

bool FindInFolderIndex(const std::string& inFolder, const std::u16string& inWanted,
                       std::vector<std::string>& outCandidates)
{
    return FolderNameIndexLocal::TheIndex().Find(inFolder, inWanted, outCandidates);
}

void IndexFolder(const std::string& inFolder)
{
    FolderNameIndexLocal::TheIndex().Add(inFolder);
}

}  // namespace FileSystem
}  // namespace Win32Shim
