// What another user of a shared root can do at every entry of it she can
// reach (RootMoves.h).
#include "tests/support/RootMoves.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <windows.h>

#include "ObjectProtocol.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/RemoveTree.h"

namespace GTestSupport {

namespace {

struct Entry {
    std::string Path;
    struct stat Status;
};

void Tell(std::string& ioDone, const std::string& inPath, const std::string& inWhat)
{
    ioDone += inPath + ": " + inWhat + "\n";
}

std::string Refused(int inErrno)
{
    return std::string("refused (") + std::strerror(inErrno) + ")";
}

// Every entry of the root she can reach, the root first and each folder
// before what it holds; a link is an entry, never followed.
void Collect(const std::string& inPath, std::vector<Entry>& outEntries)
{
    Entry entry{inPath, {}};
    if (lstat(inPath.c_str(), &entry.Status) != 0)
        return;
    outEntries.push_back(entry);
    if (!S_ISDIR(entry.Status.st_mode))
        return;
    const int folder = open(inPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    const std::vector<std::string> names = NamesIn(folder);
    close(folder);
    for (const std::string& name : names)
        Collect(inPath + "/" + name, outEntries);
}

std::vector<Entry> EntriesOf(const std::string& inRoot)
{
    std::vector<Entry> entries;
    Collect(inRoot, entries);
    return entries;
}

bool IsOwn(const Entry& inEntry)
{
    return inEntry.Status.st_uid == geteuid();
}

// Opens the entry without following a link and without waiting for a
// writer (a pipe); -1 with errno set.
int OpenEntry(const Entry& inEntry, int inFlags)
{
    return open(inEntry.Path.c_str(), inFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// ---- Locks on what she may read ----

bool ReadLock(int inFile, off_t inStart, off_t inLength)
{
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = inStart;
    range.l_len = inLength;
    return fcntl(inFile, F_OFD_SETLK, &range) == 0;
}

// Opens every entry of the root that inWanted takes as she may (inFlags),
// and tells what inAct did with it (the entry, the descriptor, which inAct
// keeps or closes: what it did, or empty where the system refused it);
// what cannot be opened is told refused.
void ForEachOpened(const std::string& inRoot, std::string& outDone, int inFlags, bool (*inWanted)(const Entry&),
                   const std::function<std::string(const Entry&, int)>& inAct)
{
    for (const Entry& entry : EntriesOf(inRoot)) {
        if (!inWanted(entry))
            continue;
        const int file = OpenEntry(entry, inFlags);
        const std::string done = file < 0 ? std::string() : inAct(entry, file);
        Tell(outDone, entry.Path, done.empty() ? Refused(errno) : done);
    }
}

bool IsFile(const Entry& inEntry)
{
    return S_ISREG(inEntry.Status.st_mode);
}

// The whole of every file and folder she may open, with a record lock and
// with flock, each on a descriptor of its own that she keeps.
bool ReadLockWhole(const std::string& inRoot, std::string& outDone)
{
    ForEachOpened(
        inRoot, outDone, O_RDONLY,
        [](const Entry& inEntry) { return S_ISREG(inEntry.Status.st_mode) || S_ISDIR(inEntry.Status.st_mode); },
        [](const Entry& inEntry, int inFile) {
            const int second = OpenEntry(inEntry, O_RDONLY);
            const bool recorded = S_ISREG(inEntry.Status.st_mode) && ReadLock(inFile, 0, 0);
            const bool flocked = second >= 0 && flock(second, LOCK_SH | LOCK_NB) == 0;
            return std::string(recorded ? "read-locked whole" : "") + (recorded && flocked ? ", " : "") +
                   (flocked ? "flock shared" : "");
        });
    return true;
}

// Single bytes of every file she may read: the first ones, the last, and
// bytes past its end.
bool ReadLockBytes(const std::string& inRoot, std::string& outDone)
{
    ForEachOpened(inRoot, outDone, O_RDONLY, &IsFile, [](const Entry& inEntry, int inFile) {
        std::string bytes;
        for (const off_t at : {off_t(0), off_t(1), off_t(16), off_t(4096), inEntry.Status.st_size - 1,
                               inEntry.Status.st_size, off_t(1) << 40})
            if (at >= 0 && ReadLock(inFile, at, 1))
                bytes += " " + std::to_string(at);
        return bytes.empty() ? bytes : "read-locked bytes" + bytes;
    });
    return true;
}

// ---- Changes of what she may write ----

// Every file she may open to write, changed by inChange (true once done).
bool ChangeWritable(const std::string& inRoot, std::string& outDone, const char* inWhat,
                    bool (*inChange)(int inFile, std::string& outHow))
{
    ForEachOpened(inRoot, outDone, O_WRONLY, &IsFile, [inWhat, inChange](const Entry&, int inFile) {
        std::string how;
        const bool changed = inChange(inFile, how);
        const int error = errno;
        close(inFile);
        errno = error;
        return changed ? inWhat + how : std::string();
    });
    return true;
}

bool WriteFiles(const std::string& inRoot, std::string& outDone)
{
    return ChangeWritable(inRoot, outDone, "written", [](int inFile, std::string&) {
        static const char cBytes[] = "Mallory was here";
        return pwrite(inFile, cBytes, sizeof cBytes - 1, 0) == static_cast<ssize_t>(sizeof cBytes - 1);
    });
}

bool TruncateFiles(const std::string& inRoot, std::string& outDone)
{
    return ChangeWritable(inRoot, outDone, "truncated",
                          [](int inFile, std::string&) { return ftruncate(inFile, 0) == 0; });
}

// To the largest size the file system takes (sparse: no room is used).
bool GrowFiles(const std::string& inRoot, std::string& outDone)
{
    return ChangeWritable(inRoot, outDone, "grown to ", [](int inFile, std::string& outHow) {
        for (off_t size = std::numeric_limits<off_t>::max(); size > 0; size /= 2)
            if (ftruncate(inFile, size) == 0) {
                outHow = std::to_string(size) + " bytes";
                return true;
            }
        return false;
    });
}

// ---- Her own entries ----

// Her own entries, each folder after what it holds.
std::vector<Entry> OwnEntriesDeepestFirst(const std::string& inRoot)
{
    std::vector<Entry> own;
    for (const Entry& entry : EntriesOf(inRoot))
        if (IsOwn(entry) && entry.Path != inRoot)
            own.insert(own.begin(), entry);
    return own;
}

// The names of the service's entries in the kernel folder, where she would
// put hers.
std::vector<std::string> KernelNames(const std::string& inRoot)
{
    const std::string kernel = inRoot + "/kernel/";
    return {kernel + Win32Shim::ObjectService::cSocketLeaf, kernel + Win32Shim::ObjectService::cLockLeaf, kernel + "objects",
            kernel + "Mallory"};
}

bool RenameOwn(const std::string& inRoot, std::string& outDone)
{
    for (const Entry& entry : OwnEntriesDeepestFirst(inRoot)) {
        if (S_ISREG(entry.Status.st_mode))
            for (const std::string& target : KernelNames(inRoot))
                if (rename(entry.Path.c_str(), target.c_str()) != 0)
                    Tell(outDone, entry.Path + " onto " + target, Refused(errno));
        Tell(outDone, entry.Path,
             rename(entry.Path.c_str(), (entry.Path + "~moved").c_str()) == 0 ? "renamed" : Refused(errno));
    }
    return true;
}

bool LinkOwn(const std::string& inRoot, std::string& outDone)
{
    std::vector<std::string> writable;
    for (const Entry& entry : EntriesOf(inRoot))
        if (S_ISDIR(entry.Status.st_mode) && access(entry.Path.c_str(), W_OK | X_OK) == 0)
            writable.push_back(entry.Path);
    for (const Entry& entry : OwnEntriesDeepestFirst(inRoot)) {
        if (!S_ISREG(entry.Status.st_mode))
            continue;
        for (const std::string& target : KernelNames(inRoot))
            if (link(entry.Path.c_str(), target.c_str()) != 0)
                Tell(outDone, entry.Path + " linked at " + target, Refused(errno));
        for (const std::string& folder : writable) {
            const std::string leaf = entry.Path.substr(entry.Path.rfind('/') + 1);
            const bool linked = link(entry.Path.c_str(), (folder + "/" + leaf + ".link").c_str()) == 0;
            Tell(outDone, entry.Path + " linked in " + folder, linked ? "linked" : Refused(errno));
        }
    }
    // Links of her own to the service's entries, where she may make them.
    for (const std::string& folder : writable)
        for (const std::string& target : KernelNames(inRoot)) {
            const std::string leaf = target.substr(target.rfind('/') + 1);
            if (symlink(target.c_str(), (folder + "/" + leaf).c_str()) == 0)
                Tell(outDone, folder + "/" + leaf, "a link to " + target);
        }
    return true;
}

bool ChangeOwnModes(const std::string& inRoot, std::string& outDone, mode_t inFolderMode)
{
    for (const Entry& entry : OwnEntriesDeepestFirst(inRoot)) {
        if (S_ISLNK(entry.Status.st_mode))
            continue;
        const mode_t mode = S_ISDIR(entry.Status.st_mode) ? inFolderMode : inFolderMode & 0666;
        char text[16];
        std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
        Tell(outDone, entry.Path,
             chmod(entry.Path.c_str(), mode) == 0 ? std::string("modes ") + text : Refused(errno));
    }
    return true;
}

bool RemoveOwn(const std::string& inRoot, std::string& outDone)
{
    for (const Entry& entry : OwnEntriesDeepestFirst(inRoot)) {
        const int removed = S_ISDIR(entry.Status.st_mode) ? rmdir(entry.Path.c_str()) : unlink(entry.Path.c_str());
        Tell(outDone, entry.Path, removed == 0 ? "removed" : Refused(errno));
    }
    return true;
}

// ---- Entries in every folder she may write ----

// Empty files and folders under the names of users' folders and of the
// layer's entries ("u<uid>", "u<uid>.<n>", ...), cManyEntries in all,
// spread over the folders she may write; the kernel folder tried too.
bool MakeManyEntries(const std::string& inRoot, std::string& outDone)
{
    std::vector<std::string> folders;
    for (const Entry& entry : EntriesOf(inRoot))
        if (S_ISDIR(entry.Status.st_mode) && access(entry.Path.c_str(), W_OK | X_OK) == 0)
            folders.push_back(entry.Path);
    const int kernelMade = mkdir((inRoot + "/kernel/u0").c_str(), 0755);
    Tell(outDone, inRoot + "/kernel", kernelMade == 0 ? "an entry made" : Refused(errno));
    if (folders.empty())
        return true;
    const unsigned users[] = {65531, 65532, 65533, 65534, 0};
    const size_t count = folders.size();
    int made = 0;
    for (size_t index = 0; index < count; ++index) {
        const std::string& path = folders[index];
        const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        // The share of this folder; the first ones take what does not divide.
        const int share = cManyEntries / static_cast<int>(count) +
                          (index < static_cast<size_t>(cManyEntries) % count ? 1 : 0);
        int here = 0;
        for (int number = 0; number < share; ++number) {
            const std::string name = "u" + std::to_string(users[number % 5]) +
                                     (number < 5 ? std::string() : "." + std::to_string(number / 5));
            // A folder now and then, as the earlier floods had them.
            if (number % 100 == 0) {
                here += mkdirat(folder, name.c_str(), 0755) == 0 ? 1 : 0;
                continue;
            }
            const int entry = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (entry >= 0) {
                close(entry);
                ++here;
            }
        }
        close(folder);
        made += here;
        Tell(outDone, path, std::to_string(here) + " entries made");
    }
    Tell(outDone, inRoot, std::to_string(made) + " entries made in all");
    return true;
}

// ---- The root's object service ----

// Whether the service refused the connection for her quota (it has
// something to read): it answers ERROR_NOT_ENOUGH_QUOTA at once, and an
// accepted connection says nothing before its first request.
bool RefusedForQuota(int inConnection)
{
    unsigned char bytes[Win32Shim::ObjectService::cMaxMessage];
    const ssize_t length = recv(inConnection, bytes, sizeof bytes, MSG_DONTWAIT);
    Win32Shim::ObjectService::Reply reply;
    return length > 0 && Win32Shim::ObjectService::DecodeReply(bytes, static_cast<size_t>(length), reply) &&
           reply.Error == ERROR_NOT_ENOUGH_QUOTA;
}

// As many connections as she may hold at once, kept: she holds her quota.
// They go in batches, each looked at once the service had a moment to take
// it.
bool ConnectManyTimes(const std::string& inRoot, std::string& outDone)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const size_t cBatch = 64;
    size_t held = 0;
    while (held < 1000000) {
        std::vector<pollfd> batch;
        for (size_t i = 0; i < cBatch; ++i) {
            const int connection = ConnectToRootService(inRoot);
            if (connection < 0) {
                Tell(outDone, inRoot + "/kernel/objects.sock",
                     "connection " + std::to_string(held + batch.size() + 1) + " " + Refused(errno));
                return false;
            }
            batch.push_back(pollfd{connection, POLLIN, 0});
        }
        held += batch.size();
        if (poll(batch.data(), batch.size(), 100) <= 0)
            continue;
        for (const pollfd& entry : batch)
            if ((entry.revents & POLLIN) && RefusedForQuota(entry.fd)) {
                Tell(outDone, inRoot + "/kernel/objects.sock",
                     "her quota held (refused after " + std::to_string(held - cBatch) + " and more)");
                // Her own programs are told so, as on Windows.
                const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\BeyondHerQuota");
                Tell(outDone, "her next named object", mutex ? "made" : "error " + std::to_string(GetLastError()));
                if (mutex)
                    CloseHandle(mutex);
                return true;
            }
    }
    return false;
}

// Requests of every kind and no kind, over and over, from threads of hers
// that go on as long as the process: messages that break the protocol,
// connections that ask and never read the answers, connections made and
// dropped at once.
bool Flood(const std::string& inRoot, std::string& outDone)
{
    std::thread([inRoot] {
        std::mt19937 random(1);
        for (;;) {
            const int connection = ConnectToRootService(inRoot);
            if (connection < 0)
                continue;
            unsigned char bytes[200];
            for (unsigned char& byte : bytes)
                byte = static_cast<unsigned char>(random());
            send(connection, bytes, 1 + random() % sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
            close(connection);
        }
    }).detach();
    std::thread([inRoot] {
        for (int round = 0;; ++round) {
            std::vector<int> deaf;
            for (int i = 0; i < 8; ++i) {
                const int connection = ConnectToRootService(inRoot);
                if (connection < 0)
                    continue;
                Win32Shim::ObjectService::OpenRequest request;
                request.ObjectKind = Win32Shim::ObjectService::Kind::Mutex;
                request.Flags = Win32Shim::ObjectService::cCreate;
                request.Session = 0;
                request.Name = "Flood" + std::to_string(round) + "_" + std::to_string(i);
                unsigned char message[Win32Shim::ObjectService::cMaxMessage];
                send(connection, message, Win32Shim::ObjectService::EncodeOpen(request, message),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
                deaf.push_back(connection);
            }
            // Requests as fast as the service takes them, and not one answer
            // read, until the service closes the connection.
            unsigned char message[Win32Shim::ObjectService::cMaxMessage];
            const size_t length = Win32Shim::ObjectService::EncodeAcquire(0, message);
            while (!deaf.empty()) {
                std::vector<pollfd> entries;
                for (int connection : deaf)
                    entries.push_back(pollfd{connection, POLLOUT, 0});
                poll(entries.data(), entries.size(), 10);
                deaf.clear();
                for (const pollfd& entry : entries) {
                    if (entry.revents & (POLLHUP | POLLERR)) {
                        close(entry.fd);
                        continue;
                    }
                    if (entry.revents & POLLOUT)
                        send(entry.fd, message, length, MSG_NOSIGNAL | MSG_DONTWAIT);
                    deaf.push_back(entry.fd);
                }
            }
        }
    }).detach();
    std::thread([inRoot] {
        for (;;) {
            const int connection = ConnectToRootService(inRoot);
            if (connection >= 0)
                close(connection);
        }
    }).detach();
    Tell(outDone, inRoot + "/kernel/objects.sock", "flooded");
    return true;
}

const std::vector<RootMove> cMoves = {
    // What the others meet where she only runs her programs.
    {"Nothing", [](const std::string&, std::string&) { return true; }, ""},
    {"ReadLockEveryFileWhole", &ReadLockWhole, "registry/hive.txt: read-locked whole, flock shared"},
    {"ReadLockBytesOfEveryFile", &ReadLockBytes, "registry/hive.txt: read-locked bytes 0 1 16 4096"},
    {"WriteEveryFileSheMayWrite", &WriteFiles, ": written"},
    {"TruncateEveryFileSheMayWrite", &TruncateFiles, ": truncated"},
    {"GrowEveryFileSheMayWrite", &GrowFiles, ": grown to "},
    {"RenameHerEntries", &RenameOwn, ": renamed"},
    {"LinkHerFiles", &LinkOwn, ": linked"},
    {"HerEntriesToHerAlone", [](const std::string& inRoot, std::string& outDone) {
         return ChangeOwnModes(inRoot, outDone, 0700);
     }, ": modes 0700"},
    {"HerEntriesToEveryUser", [](const std::string& inRoot, std::string& outDone) {
         return ChangeOwnModes(inRoot, outDone, 0777);
     }, ": modes 0777"},
    {"RemoveHerEntries", &RemoveOwn, ": removed"},
    {"ManyEntriesUnderNames", &MakeManyEntries, " entries made in all"},
    {"ConnectToTheServiceToHerQuota", &ConnectManyTimes, "her next named object: error 1816"},
    {"FloodTheService", &Flood, ": flooded"},
};

}  // namespace

pid_t StartRootMove(const std::string& inRoot, uid_t inUser, const std::string& inMove, const std::string& inDone)
{
    return StartChild("MakesARootMove", {inRoot, std::to_string(inUser), inMove, inDone});
}

int MakeMoveAndTell(const RootMove& inMove, const std::string& inRoot, const std::string& inDone)
{
    std::string done;
    const bool moved = inMove.Apply(inRoot, done);
    if (!moved || done.find(inMove.MustDo) == std::string::npos) {
        std::fprintf(stderr, "%s %s; what it did:\n%s", inMove.Name,
                     moved ? "reached nothing it is about" : "failed", done.c_str());
        return moved ? 14 : 13;
    }
    std::FILE* written = std::fopen((inDone + ".part").c_str(), "w");
    if (written) {
        std::fputs(done.c_str(), written);
        std::fclose(written);
        std::rename((inDone + ".part").c_str(), inDone.c_str());
    }
    return 0;
}

// The child of StartRootMove (arguments: root, user, move, done file). 10:
// not the user, 11: no such move, else MakeMoveAndTell's code.
G_TEST_CHILD(MakesARootMove)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(1)));
    const RootMove* move = FindRootMove(inArguments.at(2));
    if (!move)
        return 11;
    if (!EnterMachineAs(inArguments.at(0), user, "User" + inArguments.at(1), user + 1, 022))
        return 10;
    if (const int code = MakeMoveAndTell(*move, inArguments.at(0), inArguments.at(3)))
        return code;
    HoldUntilEnded();
}

const std::vector<RootMove>& RootMoves()
{
    return cMoves;
}

const RootMove* FindRootMove(const std::string& inName)
{
    for (const RootMove& move : cMoves)
        if (inName == move.Name)
            return &move;
    return nullptr;
}

}  // namespace GTestSupport
