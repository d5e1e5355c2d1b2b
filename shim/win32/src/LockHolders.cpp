// Who holds a lock on a file (LockHolders.h). Everything is read into fixed
// buffers: the holder is sought where a call is refused, and a refusal must
// not fail for want of memory.
#include "LockHolders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FolderListing.h"
#include "ScopedDescriptor.h"

namespace Win32Shim {
namespace LockHolders {

// File-local: the layer's sources are compiled together.
namespace LockHoldersLocal {

// The lines of a file of /proc, read in pieces into a fixed buffer; a line
// longer than the buffer is cut.
class ProcLines {
public:
    explicit ProcLines(const char* inPath) : fFile(open(inPath, O_RDONLY | O_CLOEXEC)) {}
    explicit operator bool() const { return static_cast<bool>(fFile); }

    // The next line without its line end, null at the end.
    const char* Next()
    {
        for (;;) {
            char* end = static_cast<char*>(std::memchr(fBuffer + fStart, '\n', fFilled - fStart));
            if (end) {
                *end = '\0';
                const char* line = fBuffer + fStart;
                fStart = static_cast<size_t>(end - fBuffer) + 1;
                return line;
            }
            // The rest moves to the front, and more is read after it.
            std::memmove(fBuffer, fBuffer + fStart, fFilled - fStart);
            fFilled -= fStart;
            fStart = 0;
            if (fFilled == sizeof fBuffer - 1)
                fFilled = 0;  // a line longer than the buffer: dropped
            const ssize_t read = fFile ? ::read(fFile.Get(), fBuffer + fFilled, sizeof fBuffer - 1 - fFilled) : 0;
            if (read <= 0) {
                if (fFilled == 0)
                    return nullptr;
                fBuffer[fFilled] = '\0';  // the last line, without a line end
                fStart = fFilled = 0;
                return fBuffer;
            }
            fFilled += static_cast<size_t>(read);
        }
    }

private:
    ScopedDescriptor fFile;
    char fBuffer[4096];
    size_t fStart = 0;
    size_t fFilled = 0;
};

// One line of the kernel's table of locks: "7: FLOCK  ADVISORY  WRITE 1234
// 08:01:5678 0 EOF" (a waiter's "7: -> FLOCK ..."); an open-file-description
// lock gives -1 as its process. False for a line of another form.
struct LockLine {
    bool Waiting = false;
    bool Write = false;
    long Process = -1;
    unsigned int Major = 0, Minor = 0;
    unsigned long long Inode = 0;
};

bool ParseLockLine(const char* inLine, LockLine& outLine)
{
    char copy[512];
    std::strncpy(copy, inLine, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    const char* previous = nullptr;
    char* rest = nullptr;
    for (char* field = strtok_r(copy, " \t", &rest); field; field = strtok_r(nullptr, " \t", &rest)) {
        if (std::strcmp(field, "->") == 0)
            outLine.Waiting = true;
        if (std::strcmp(field, "WRITE") == 0)
            outLine.Write = true;
        // The file's "major:minor:inode", after the process.
        if (std::strchr(field, ':') != std::strrchr(field, ':') &&
            std::sscanf(field, "%x:%x:%llu", &outLine.Major, &outLine.Minor, &outLine.Inode) == 3) {
            outLine.Process = previous ? std::strtol(previous, nullptr, 10) : -1;
            return true;
        }
        previous = field;
    }
    return false;
}

bool IsOfFile(const LockLine& inLine, const struct stat& inFile)
{
    return inLine.Major == ::major(inFile.st_dev) && inLine.Minor == ::minor(inFile.st_dev) &&
           inLine.Inode == static_cast<unsigned long long>(inFile.st_ino);
}

void CopyLeaf(const char* inPath, size_t inLength, char (&outLeaf)[64])
{
    const char* leaf = inPath;
    for (size_t i = 0; i < inLength; ++i)
        if (inPath[i] == '/')
            leaf = inPath + i + 1;
    const size_t length = static_cast<size_t>(inPath + inLength - leaf);
    const size_t kept = length < sizeof outLeaf - 1 ? length : sizeof outLeaf - 1;
    std::memcpy(outLeaf, leaf, kept);
    outLeaf[kept] = '\0';
}

// The leaf of the process's executable; of its first argument where the
// executable cannot be read (another user's process); of its command name
// else.
void ProgramOf(pid_t inProcess, char (&outProgram)[64])
{
    char path[64], target[PATH_MAX];
    std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(inProcess));
    ssize_t length = readlink(path, target, sizeof target - 1);
    if (length > 0) {
        // An executable replaced or removed while it runs is shown with this mark.
        static const char cDeleted[] = " (deleted)";
        const size_t mark = sizeof cDeleted - 1;
        if (static_cast<size_t>(length) > mark && std::memcmp(target + length - mark, cDeleted, mark) == 0)
            length -= static_cast<ssize_t>(mark);
        CopyLeaf(target, static_cast<size_t>(length), outProgram);
        return;
    }
    for (const char* file : {"cmdline", "comm"}) {
        std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(inProcess), file);
        ScopedDescriptor opened(open(path, O_RDONLY | O_CLOEXEC));
        length = opened ? read(opened.Get(), target, sizeof target - 1) : -1;
        if (length <= 0)
            continue;
        target[length] = '\0';
        // The first argument ends at its '\0', the command name at its line end.
        CopyLeaf(target, std::strcspn(target, "\n"), outProgram);
        if (outProgram[0])
            return;
    }
}

Holder Named(pid_t inProcess, uid_t inUser)
{
    Holder holder;
    holder.Process = inProcess;
    holder.User = inUser;
    ProgramOf(inProcess, holder.Program);
    return holder;
}

// Whether every lock on the file of that status that the kernel's table of
// locks lists records the process that took it (a flock or POSIX lock), and
// each such process runs as another user than inUser: the locks were taken
// by other users' processes. Asked only for a text, where a process of the
// user's could not be looked into, and never while the lock of the objects
// is held: reading the table keeps every lock call of the machine waiting,
// so the reading stops after cTableLines lines (and tells nothing then).
bool RecordedByOthersOnly(const struct stat& inFile, uid_t inUser)
{
    const long cTableLines = 20000;
    ProcLines table("/proc/locks");
    bool recorded = false;
    long lines = 0;
    while (const char* text = table ? table.Next() : nullptr) {
        if (++lines > cTableLines)
            return false;
        LockLine line;
        if (!ParseLockLine(text, line) || line.Waiting || !IsOfFile(line, inFile))
            continue;
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%ld", line.Process);
        struct stat owner {};
        if (line.Process <= 0 || stat(path, &owner) != 0 || owner.st_uid == inUser)
            return false;
        recorded = true;
    }
    return recorded;
}

// Whether the process (its folder in /proc, inProcess) holds a lock on the
// file through its descriptor inDescriptor: the kernel lists the locks taken
// through a descriptor's open file ("lock:" lines) in its fdinfo.
bool LocksThrough(const char* inProcess, const char* inDescriptor, const struct stat& inFile, bool inWriteOnly)
{
    static const char cLock[] = "lock:";
    char path[96];
    std::snprintf(path, sizeof path, "/proc/%.20s/fdinfo/%.20s", inProcess, inDescriptor);
    ProcLines info(path);
    while (const char* text = info ? info.Next() : nullptr) {
        LockLine line;
        if (std::strncmp(text, cLock, sizeof cLock - 1) == 0 && ParseLockLine(text + sizeof cLock - 1, line) &&
            !line.Waiting && IsOfFile(line, inFile) && (line.Write || !inWriteOnly))
            return true;
    }
    return false;
}

// What a look at one process told: it holds a lock on the file through a
// descriptor of its own; it does not (or is not a process of the user
// looked for, or ended); or its descriptors are not the caller's to see.
enum class Look { Holds, Not, Unseen };

// Looks at the process inProcess (its folder in /proc, open as inProc)
// Unseen where its descriptors are not the caller's to see (another
// user's, to all but the administrator). With inWriteOnly, only a write
// lock counts.
Look LookInto(int inProc, const char* inProcess, const struct stat& inFile, long& ioBudget, bool inWriteOnly = false)
{
    char path[64];
    std::snprintf(path, sizeof path, "%.20s/fd", inProcess);
    const ScopedDescriptor folder(openat(inProc, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno == EACCES || errno == EPERM ? Look::Unseen : Look::Not;
    FolderListing descriptors(folder.Get());
    while (const dirent* descriptor = descriptors ? descriptors.Next() : nullptr) {
        struct stat file {};
        if (descriptor->d_name[0] != '.' && --ioBudget >= 0 && fstatat(folder.Get(), descriptor->d_name, &file, 0) == 0 &&
            file.st_dev == inFile.st_dev && file.st_ino == inFile.st_ino &&
            LocksThrough(inProcess, descriptor->d_name, inFile, inWriteOnly))
            return Look::Holds;
    }
    return Look::Not;
}

// The user of the process inProcess (its folder in /proc, open as inProc);
// false once it ended.
bool UserOf(int inProc, const char* inProcess, uid_t& outUser)
{
    struct stat owner {};
    if (fstatat(inProc, inProcess, &owner, 0) != 0)
        return false;
    outUser = owner.st_uid;
    return true;
}

// Looks through the running processes of the users inWanted answers true
// for (given a user) for the ones seen holding a lock on the file: each is
// given to inSeen (its id and user) until inSeen answers true. outUnseen: a
// process of inUser whose descriptors this process may not look at, or a
// walk cut short by its budget (cLookBudget descriptors looked at).
template <typename Wanted, typename Seen>
void LookThrough(const struct stat& inFile, uid_t inUser, bool& outUnseen, Wanted inWanted, Seen inSeen,
                 bool inWriteOnly = false)
{
    long budget = cLookBudget;
    outUnseen = false;
    FolderListing processes("/proc");
    const ScopedDescriptor proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!processes || !proc) {
        outUnseen = true;
        return;
    }
    while (const dirent* entry = processes.Next()) {
        if (budget < 0) {
            outUnseen = true;
            return;
        }
        char* end = nullptr;
        const long process = std::strtol(entry->d_name, &end, 10);
        uid_t owner = 0;
        if (*end != '\0' || process <= 0 || !UserOf(proc.Get(), entry->d_name, owner) || !inWanted(owner))
            continue;
        switch (LookInto(proc.Get(), entry->d_name, inFile, budget, inWriteOnly)) {
        case Look::Holds:
            if (inSeen(static_cast<pid_t>(process), owner))
                return;
            break;
        case Look::Unseen:
            outUnseen = outUnseen || owner == inUser;
            break;
        case Look::Not:
            break;
        }
    }
}

}  // namespace LockHoldersLocal

bool Holder::IsCallersUser() const
{
    return Known() && User == geteuid();
}

Holder Find(const struct stat& inFile, bool inWriter, bool inCallersOnly) noexcept
{
    using namespace LockHoldersLocal;
    const uid_t user = geteuid();
    Holder own, other;
    bool unseen = false;
    const auto wanted = [&](uid_t inUser) { return !inCallersOnly || inUser == user; };
    LookThrough(inFile, user, unseen, wanted, [&](pid_t inProcess, uid_t inUser) {
        if (inUser != user) {
            other = Named(inProcess, inUser);
            return true;
        }
        if (!own.Known())
            own = Named(inProcess, inUser);
        return inCallersOnly;
    }, inWriter);
    if (other.Known())
        return other;
    if (own.Known())
        return own;
    // No process of the user's is seen holding it: another user's, where
    // each of the user's processes was looked at, or where every lock the
    // kernel's table records on it was taken by another user's process (a
    // process of the user's may keep its descriptors from the user's other
    // programs: one that changed its user, a program that may not be traced).
    Holder unknown;
    unknown.OthersOnly = !inCallersOnly && (!unseen || RecordedByOthersOnly(inFile, user));
    return unknown;
}

Holder FindOthers(const struct stat& inFile) noexcept
{
    using namespace LockHoldersLocal;
    const uid_t user = geteuid();
    Holder other;
    bool unseen = false;
    LookThrough(
        inFile, user, unseen, [user](uid_t inUser) { return inUser != user; },
        [&other](pid_t inProcess, uid_t inUser) {
            other = Named(inProcess, inUser);
            return true;
        });
    other.OthersOnly = !other.Known();
    return other;
}

Holder FindOf(int inDescriptor) noexcept
{
    // Let go meanwhile: nobody is to be named (a walk would find none, and
    // tell it another user's).
    if (flock(inDescriptor, LOCK_EX | LOCK_NB) == 0) {
        flock(inDescriptor, LOCK_UN);
        return Holder();
    }
    struct stat status {};
    return fstat(inDescriptor, &status) == 0 ? Find(status) : Holder();
}

}  // namespace LockHolders
}  // namespace Win32Shim
