#include "tests/support/OwnRoot.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RemoveTree.h"

namespace GTestSupport {

namespace {

// The file in a root that its program holds locked for its life.
const char* const cLifeLock = "life.lock";
// The beginnings of the names of roots that RemoveEndedRoots looks at.
const char* const cRootStems[] = {"win32shim-test-", "win32shim-entry-"};
// A root without a life lock (made before roots had one) older than this
// is taken as ended: a root gets its lock right after it is made.
constexpr time_t cLocklessAge = 3600;
// The most links followed on the way to a place, as the kernel allows.
constexpr int cMostLinks = 40;

std::string sOwnRoot;
int sOwnRootLock = -1;
int sOwnRootCleaner = -1;  // the write end of the cleaner's pipe

// The owner that root's files show in a user namespace of the process's
// own (one that maps root's uid out, as a test's namespace does): the
// kernel's overflow user, which stands for every user outside the
// namespace, taken as root there, since the namespace's maker chose what it
// maps. Root itself in the initial namespace.
uid_t RootAsSeenHere()
{
    static const uid_t sRoot = [] {
        unsigned inside = 0, outside = 0, count = 0;
        FILE* map = std::fopen("/proc/self/uid_map", "r");
        const bool initial = map == nullptr || (std::fscanf(map, "%u %u %u", &inside, &outside, &count) == 3 &&
                                                inside == 0 && outside == 0 && count == 4294967295u);
        if (map != nullptr)
            std::fclose(map);
        if (initial)
            return uid_t(0);
        unsigned overflow = 65534;
        if (FILE* file = std::fopen("/proc/sys/kernel/overflowuid", "r")) {
            if (std::fscanf(file, "%u", &overflow) != 1)
                overflow = 65534;
            std::fclose(file);
        }
        return static_cast<uid_t>(overflow);
    }();
    return sRoot;
}

// What stops a folder on the way to a place from passing; empty when it
// passes.
std::string WhyNotFolder(const std::string& inPath, const struct stat& inStatus, bool inForEveryUser)
{
    const uid_t self = geteuid();
    if (inStatus.st_uid != 0 && inStatus.st_uid != self && inStatus.st_uid != RootAsSeenHere())
        return inPath + " belongs to the user " + std::to_string(inStatus.st_uid);
    if ((inStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (inStatus.st_mode & S_ISVTX) == 0)
        return "users other than its owner may write in " + inPath + " without the sticky bit";
    if (inForEveryUser && (inStatus.st_mode & S_IXOTH) == 0)
        return "not every user may pass through " + inPath;
    return std::string();
}

// The words of a path, empty words and "." left out.
std::vector<std::string> WordsOf(const std::string& inPath)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= inPath.size()) {
        const size_t slash = inPath.find('/', start);
        const std::string word = inPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!word.empty() && word != ".")
            words.push_back(word);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return words;
}

std::string Joined(const std::string& inFolder, const std::string& inName)
{
    return inFolder == "/" ? "/" + inName : inFolder + "/" + inName;
}

// Writes a block of the size tests write into a new file in the root: a
// full file system still makes folders, and would fail the tests one by
// one instead. The system's reason when it cannot.
std::string WhyNoRoom(int inRoot)
{
    const int file = openat(inRoot, "room", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return std::strerror(errno);
    static const char cBlock[65536] = {};
    ssize_t written = 0;
    do
        written = write(file, cBlock, sizeof cBlock);
    while (written < 0 && errno == EINTR);
    const int error = written == static_cast<ssize_t>(sizeof cBlock) ? 0 : written < 0 ? errno : ENOSPC;
    const int closeError = close(file) == 0 ? 0 : errno;
    unlinkat(inRoot, "room", 0);
    return error != 0 ? std::strerror(error) : closeError != 0 ? std::strerror(closeError) : std::string();
}

// Makes drive C:'s folder and the home in the root and points the
// environment at the home; the system's reason when it cannot.
std::string MakeFolders(const std::string& inRoot)
{
    const std::string home = inRoot + "/home";
    const std::pair<const char*, std::string> folders[] = {{"HOME", home},
                                                           {"XDG_CONFIG_HOME", home + "/.config"},
                                                           {"XDG_CACHE_HOME", home + "/.cache"},
                                                           {nullptr, home + "/.local"},
                                                           {"XDG_DATA_HOME", home + "/.local/share"},
                                                           {"XDG_RUNTIME_DIR", inRoot + "/runtime"}};
    // Every user the tests let in reaches drive C:, as on Windows.
    if (mkdir((inRoot + "/drive_c").c_str(), 0755) != 0)
        return std::strerror(errno);
    for (const auto& folder : folders)
        if (mkdir(folder.second.c_str(), 0700) != 0)
            return std::strerror(errno);
    for (const auto& folder : folders)
        if (folder.first != nullptr)
            setenv(folder.first, folder.second.c_str(), 1);
    return std::string();
}

// Closes every descriptor of the process but inKept and the standard ones,
// which go to /dev/null: the cleaner keeps no pipe of CTest's or a
// terminal's open, nor anything the test program held.
void KeepOnly(int inKept)
{
    const int quiet = open("/dev/null", O_RDWR);
    for (int standard = 0; standard < 3; ++standard)
        if (quiet >= 0 && standard != inKept)
            dup2(quiet, standard);
    struct rlimit limit {};
    const int most =
        getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
    for (int descriptor = 3; descriptor < most; ++descriptor)
        if (descriptor != inKept)
            close(descriptor);
}

// Starts the cleaner of the root: a grandchild (no test that waits for its
// own children meets it) in a session of its own (Ctrl-C and a group's
// kill spare it) that waits on a pipe whose write end only this process and
// the processes it forks hold. A byte means the program removed the root
// itself; the end of the pipe without one means that it ended otherwise,
// and the cleaner removes the root. False when it cannot be started.
bool StartCleaner(const std::string& inRoot)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t first = fork();
    if (first < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (first == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            ::signal(signal, SIG_IGN);
        KeepOnly(ends[0]);
        char told = 0;
        ssize_t read = 0;
        do
            read = ::read(ends[0], &told, 1);
        while (read < 0 && errno == EINTR);
        if (read == 0)
            RemoveTree(inRoot);
        _exit(0);
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    sOwnRootCleaner = ends[1];
    return true;
}

// Whether the root (open) is of an ended program: its life lock free, or,
// without one, made an hour ago or more. The lock stays taken (its
// descriptor in outLock) while the root is removed.
bool Ended(int inRoot, const struct stat& inStatus, int& outLock)
{
    outLock = openat(inRoot, cLifeLock, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (outLock < 0)
        return errno == ENOENT && time(nullptr) - inStatus.st_mtime >= cLocklessAge;
    struct stat lock {};
    return fstat(outLock, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_uid == geteuid() &&
           flock(outLock, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

RootPlace JudgeRootPlace(const std::string& inFolder, bool inForEveryUser)
{
    RootPlace place;
    place.Named = inFolder;
    std::string start = inFolder;
    if (start.empty() || start[0] != '/') {
        char working[4096];
        if (getcwd(working, sizeof working) == nullptr) {
            place.WhyNot = std::strerror(errno);
            place.Broken = true;
            return place;
        }
        start = std::string(working) + "/" + start;
    }
    std::vector<std::string> rest = WordsOf(start);
    std::string real = "/";
    struct stat status {};
    if (lstat("/", &status) != 0 || !(place.WhyNot = WhyNotFolder("/", status, inForEveryUser)).empty())
        return place;
    int links = 0;
    while (!rest.empty()) {
        const std::string word = rest.front();
        rest.erase(rest.begin());
        if (word == "..") {
            const size_t slash = real.rfind('/');
            real = slash == 0 ? "/" : real.substr(0, slash);
            continue;
        }
        const std::string next = Joined(real, word);
        if (lstat(next.c_str(), &status) != 0) {
            place.WhyNot = std::strerror(errno);
            place.Broken = true;
            return place;
        }
        if (S_ISLNK(status.st_mode)) {
            // A link in a folder that passes is as its owner left it.
            if (status.st_uid != 0 && status.st_uid != geteuid() && status.st_uid != RootAsSeenHere()) {
                place.WhyNot = "the link " + next + " belongs to the user " + std::to_string(status.st_uid);
                return place;
            }
            char target[4096];
            const ssize_t length = readlink(next.c_str(), target, sizeof target - 1);
            if (length <= 0 || ++links > cMostLinks) {
                place.WhyNot = std::strerror(length <= 0 ? errno : ELOOP);
                place.Broken = true;
                return place;
            }
            const std::string to(target, static_cast<size_t>(length));
            std::vector<std::string> words = WordsOf(to);
            words.insert(words.end(), rest.begin(), rest.end());
            rest = words;
            if (to[0] == '/')
                real = "/";
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            place.WhyNot = std::strerror(ENOTDIR);
            place.Broken = true;
            return place;
        }
        place.WhyNot = WhyNotFolder(next, status, inForEveryUser);
        if (!place.WhyNot.empty())
            return place;
        real = next;
    }
    place.Folder = real;
    return place;
}

RootPlace ChooseRootPlace(bool inForEveryUser)
{
    const char* named = getenv("TMPDIR");
    RootPlace system;
    if (named != nullptr && *named != '\0') {
        system = JudgeRootPlace(named, inForEveryUser);
        if (!system.Folder.empty() || system.Broken)
            return system;
    }
    RootPlace shared = JudgeRootPlace("/tmp", inForEveryUser);
    if (shared.Folder.empty() && !system.Named.empty()) {
        system.WhyNot += ", and " + shared.WhyNot;
        return system;
    }
    return shared;
}

std::string MakeOwnRoot(const std::string& inPlace, const std::string& inStem, std::string& outWhyNot)
{
    std::string root = inPlace + "/" + inStem + "-XXXXXX";
    if (!mkdtemp(&root[0])) {
        outWhyNot = std::strerror(errno);
        return std::string();
    }
    // The lock is taken under a name of its own, and given its name once
    // taken: a next run that looks at the root meanwhile finds no lock, and
    // leaves a root that young alone.
    const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::string taking = std::string(cLifeLock) + ".new";
    sOwnRootLock =
        folder < 0 ? -1 : openat(folder, taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (sOwnRootLock < 0 || flock(sOwnRootLock, LOCK_EX | LOCK_NB) != 0 ||
        renameat(folder, taking.c_str(), folder, cLifeLock) != 0)
        outWhyNot = std::strerror(errno);
    else
        outWhyNot = WhyNoRoom(folder);
    if (folder >= 0)
        close(folder);
    if (outWhyNot.empty())
        outWhyNot = MakeFolders(root);
    if (outWhyNot.empty() && !StartCleaner(root))
        outWhyNot = std::string("cannot start its cleaner: ") + std::strerror(errno);
    if (!outWhyNot.empty()) {
        RemoveTree(root);
        if (sOwnRootLock >= 0)
            close(sOwnRootLock);
        sOwnRootLock = -1;
        return std::string();
    }
    sOwnRoot = root;
    return root;
}

void RemoveOwnRoot()
{
    if (sOwnRoot.empty())
        return;
    RemoveTree(sOwnRoot);
    sOwnRoot.clear();
    if (sOwnRootCleaner >= 0) {
        const char done = 1;
        if (write(sOwnRootCleaner, &done, 1) != 1) {
            // The cleaner finds the root gone.
        }
        close(sOwnRootCleaner);
        sOwnRootCleaner = -1;
    }
    if (sOwnRootLock >= 0)
        close(sOwnRootLock);
    sOwnRootLock = -1;
}

bool KeepOwnRootAcrossExec()
{
    return sOwnRootLock >= 0 && sOwnRootCleaner >= 0 && fcntl(sOwnRootLock, F_SETFD, 0) == 0 &&
           fcntl(sOwnRootCleaner, F_SETFD, 0) == 0;
}

void RemoveEndedRoots(const std::string& inPlace)
{
    const int place = open(inPlace.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0)
        return;
    for (const std::string& name : NamesIn(place)) {
        bool ours = false;
        for (const char* stem : cRootStems)
            ours = ours || name.compare(0, std::strlen(stem), stem) == 0;
        if (!ours)
            continue;
        const int root = openat(place, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (root < 0)
            continue;
        struct stat status {};
        int lock = -1;
        if (fstat(root, &status) == 0 && status.st_uid == geteuid() && Ended(root, status, lock))
            RemoveTree(Joined(inPlace, name));
        if (lock >= 0)
            close(lock);
        close(root);
    }
    close(place);
}

}  // namespace GTestSupport
