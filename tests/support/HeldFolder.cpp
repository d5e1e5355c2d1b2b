/*
 * Does a test's file work through open descriptors, so that a name swapped for something else
 * between two steps does not redirect the later step. A HeldFolder keeps one folder open and a map
 * from each name it made to that entry's device and inode; Record fills the map when an entry is
 * made, and OpenMade compares against it before an entry is read or has its mode or owner changed.
 * The free functions hold no such record: OpenWayTo walks a whole path step by step, and they then
 * act on the last step relative to the folder it returns. Both groups pin an entry with O_PATH,
 * check its status, and hand it on by descriptor.
 */
#include "tests/support/HeldFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "tests/support/RemoveTree.h"

namespace GTestSupport {

namespace {

// The default argument is evaluated at each call, so it picks up the errno of the call that just
// failed. Where a close comes first, or the failure is a failed check and not a system call, the
// callers pass the error explicitly.
[[noreturn]] void ThrowFor(const std::string& inWhat, int inError = errno)
{
    throw std::system_error(inError, std::generic_category(), inWhat);
}

// What an entry is, as a test's message may tell it (never its content).
std::string KindOf(const struct stat& inStatus)
{
    // The link case can only appear because callers take the status without following links. A
    // folder of user 1000 gives "a folder of the user 1000".
    const std::string kind = S_ISLNK(inStatus.st_mode)   ? "a link"
                             : S_ISDIR(inStatus.st_mode) ? "a folder"
                             : S_ISREG(inStatus.st_mode) ? "a file"
                                                         : "a special file";
    return kind + " of the user " + std::to_string(inStatus.st_uid);
}

// The path through which the kernel reaches the entry a descriptor holds
// (one opened with O_PATH, which fchmod and fchown refuse).
std::string ThroughDescriptor(int inDescriptor)
{
    return "/proc/self/fd/" + std::to_string(inDescriptor);
}

// The most of a file the tests read: far more than any file a test or its
// child writes, far less than a file another user grew (sparse) to the
// largest size her file system takes.
constexpr size_t cLargestRead = size_t(64) << 20;

// What is left to read of the open file; false where more than cLargestRead
// is (what was read so far in outText).
bool ReadAll(int inFile, std::string& outText)
{
    char block[4096];
    for (;;) {
        // Checked before each read, so the text can pass the limit by at most one block of 4096
        // bytes. A file of exactly 67108864 bytes is still read whole, since the next read returns
        // 0; one byte more makes the result false.
        if (outText.size() > cLargestRead)
            return false;
        const ssize_t read = ::read(inFile, block, sizeof block);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return true;
        outText.append(block, static_cast<size_t>(read));
    }
}

}  // namespace

HeldFolder::HeldFolder(const std::string& inPath)
    : fFolder(open(inPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)), fPath(inPath)
{
    if (fFolder < 0)
        ThrowFor("cannot hold the folder " + inPath);
    struct stat status {};
    if (fstat(fFolder, &status) != 0 || status.st_uid != geteuid()) {
        // Closed by hand because a constructor that throws never gets its destructor run. The
        // error is passed as EPERM since errno says nothing about a wrong owner.
        close(fFolder);
        ThrowFor("the folder " + inPath + " is not the test's own", EPERM);
    }
}

// Takes over a descriptor that is already open and checked; the new object closes it. Its map of
// made entries starts empty.
HeldFolder::HeldFolder(int inFolder, std::string inPath) : fFolder(inFolder), fPath(std::move(inPath)) {}

HeldFolder::HeldFolder(HeldFolder&& inOther) noexcept
    : fFolder(inOther.fFolder), fPath(std::move(inOther.fPath)), fMade(std::move(inOther.fMade))
{
    // Leaves the moved-from object without a descriptor, so its destructor does not close the one
    // now owned here.
    inOther.fFolder = -1;
}

HeldFolder::~HeldFolder()
{
    if (fFolder >= 0)
        close(fFolder);
}

// The identity is taken from the open descriptor and not from the name, which may already lead
// elsewhere. If fstat fails nothing is recorded, and OpenMade then refuses the name unless an
// earlier record matches. Making a name again replaces its old record.
void HeldFolder::Record(const std::string& inName, int inDescriptor)
{
    struct stat status {};
    if (fstat(inDescriptor, &status) == 0)
        fMade[inName] = {status.st_dev, status.st_ino};
}

HeldFolder HeldFolder::MakeFolder(const std::string& inName, mode_t inMode)
{
    // Made with 0700 so that other users cannot enter it before it has been opened and checked;
    // inMode comes afterwards through fchmod, which the umask does not affect.
    if (mkdirat(fFolder, inName.c_str(), 0700) != 0)
        ThrowFor("cannot make the folder " + PathOf(inName));
    const int folder = openat(fFolder, inName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    // The name could have been exchanged between mkdirat and openat, so the owner is checked on
    // the opened folder before its mode is changed.
    if (folder < 0 || fstat(folder, &status) != 0 || status.st_uid != geteuid() || fchmod(folder, inMode) != 0) {
        const int error = folder < 0 ? errno : EPERM;
        if (folder >= 0)
            close(folder);
        ThrowFor("cannot hold the folder " + PathOf(inName) + " it made", error);
    }
    // The parent records the new folder, so SetModeOf and SetOwnerOf work on it by name, while the
    // returned object tracks what is made inside it.
    Record(inName, folder);
    return HeldFolder(folder, PathOf(inName));
}

void HeldFolder::WriteNew(const std::string& inName, const std::string& inText, mode_t inMode)
{
    // O_EXCL makes the call fail if the name exists in any form, even as a dangling link. The file
    // stays 0600 until its text is complete.
    const int file = openat(fFolder, inName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        ThrowFor("cannot make the file " + PathOf(inName));
    size_t done = 0;
    // write may take only part of the text: of 10 bytes it may take 6, then done is 6 and the next
    // call offers the remaining 4. A result of 0 sets no errno, so it is reported as ENOSPC to
    // keep the loop from spinning.
    while (done < inText.size()) {
        const ssize_t written = write(file, inText.data() + done, inText.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            close(file);
            ThrowFor("cannot write the file " + PathOf(inName), error);
        }
        done += static_cast<size_t>(written);
    }
    if (fchmod(file, inMode) != 0) {
        const int error = errno;
        close(file);
        ThrowFor("cannot set the mode of " + PathOf(inName), error);
    }
    Record(inName, file);
    close(file);
}

void HeldFolder::MakeLink(const std::string& inTarget, const std::string& inName)
{
    if (symlinkat(inTarget.c_str(), fFolder, inName.c_str()) != 0)
        ThrowFor("cannot make the link " + PathOf(inName));
    // O_PATH with O_NOFOLLOW opens the link itself, so the link's own identity is recorded and not
    // its target's.
    const int link = openat(fFolder, inName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link >= 0) {
        Record(inName, link);
        close(link);
    }
}

void HeldFolder::SetMode(mode_t inMode) const
{
    if (fchmod(fFolder, inMode) != 0)
        ThrowFor("cannot set the mode of " + fPath);
}

int HeldFolder::OpenMade(const std::string& inName, int inFlags, std::string* outWhat) const
{
    // With O_PATH a link opens successfully as itself, so O_NOFOLLOW alone does not reject it; the
    // identity comparison below does. On success the caller owns the returned descriptor.
    const int entry = openat(fFolder, inName.c_str(), inFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (entry < 0) {
        // The open can also fail on an entry that exists, so the name is looked up again to tell
        // that case from an empty one.
        if (outWhat != nullptr)
            *outWhat = fstatat(fFolder, inName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                           ? KindOf(status) + ", not what the test made"
                           : "nothing";
        return -1;
    }
    const auto made = fMade.find(inName);
    // Device and inode must both match, because inode numbers are unique only within one file
    // system. A name this object never recorded is refused too.
    if (fstat(entry, &status) != 0 || made == fMade.end() || made->second.first != status.st_dev ||
        made->second.second != status.st_ino) {
        if (outWhat != nullptr)
            *outWhat = KindOf(status) + ", not what the test made";
        close(entry);
        return -1;
    }
    return entry;
}

bool HeldFolder::SetModeOf(const std::string& inName, mode_t inMode) const
{
    const int entry = OpenMade(inName, O_PATH, nullptr);
    if (entry < 0)
        return false;
    // chmod goes through the /proc path because fchmod does not accept an O_PATH descriptor. The
    // path leads to the held entry even if the name has since been given to another.
    const bool set = chmod(ThroughDescriptor(entry).c_str(), inMode) == 0;
    close(entry);
    return set;
}

bool HeldFolder::SetOwnerOf(const std::string& inName, uid_t inUser, gid_t inGroup) const
{
    const int entry = OpenMade(inName, O_PATH, nullptr);
    if (entry < 0)
        return false;
    // The empty path with AT_EMPTY_PATH makes the call act on the descriptor's own entry, with no
    // name looked up again.
    const bool set = fchownat(entry, "", inUser, inGroup, AT_EMPTY_PATH) == 0;
    close(entry);
    return set;
}

namespace {

// The text of the file the descriptor (O_PATH) holds, which the caller
// checked; the descriptor is closed.
std::optional<std::string> ReadThrough(int inFile, std::string* outWhat)
{
    // An O_PATH descriptor cannot be read, so the same file is opened again through /proc; looking
    // it up by name could reach a different file from the one checked. O_NOFOLLOW is absent
    // because the /proc entry is itself a link that has to be followed.
    const int reading = open(ThroughDescriptor(inFile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(inFile);
    if (reading < 0) {
        if (outWhat != nullptr)
            *outWhat = std::string("unreadable: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    const bool whole = ReadAll(reading, text);
    close(reading);
    if (!whole) {
        if (outWhat != nullptr)
            *outWhat = "a file larger than " + std::to_string(cLargestRead) + " bytes, not read";
        return std::nullopt;
    }
    return text;
}

// Whether the status is of a regular file of one name of the user's.
bool IsOnlyFileOf(const struct stat& inStatus, uid_t inOwner)
{
    // A link count of 1 rules out a second hard link, through which a file from elsewhere could
    // appear under this name.
    return S_ISREG(inStatus.st_mode) && inStatus.st_nlink == 1 && inStatus.st_uid == inOwner;
}

}  // namespace

std::optional<std::string> HeldFolder::ReadMade(const std::string& inName, std::string* outWhat) const
{
    // The identity is checked before a byte is read: a file of another's
    // (or root's own, linked here) is never read.
    const int file = OpenMade(inName, O_PATH, outWhat);
    if (file < 0)
        return std::nullopt;
    return ReadThrough(file, outWhat);
}

std::optional<std::string> HeldFolder::ReadOf(const std::string& inName, uid_t inOwner, std::string* outWhat) const
{
    // Kind, owner and names are checked before a byte is read.
    const int file = openat(fFolder, inName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    // The checks run on the O_PATH descriptor, which ReadThrough then reopens, so the file checked
    // is the file read. For a file of user 1000 with two names, outWhat becomes "a file of the
    // user 1000 of more than one name, not a file of the user 1000".
    if (file < 0 || fstat(file, &status) != 0 || !IsOnlyFileOf(status, inOwner)) {
        if (outWhat != nullptr)
            *outWhat = file < 0 ? std::string("nothing")
                                : KindOf(status) + (status.st_nlink > 1 ? " of more than one name" : "") +
                                      ", not a file of the user " + std::to_string(inOwner);
        if (file >= 0)
            close(file);
        return std::nullopt;
    }
    return ReadThrough(file, outWhat);
}

bool HeldFolder::Has(const std::string& inName) const
{
    struct stat status {};
    return fstatat(fFolder, inName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> HeldFolder::Names() const
{
    return NamesIn(fFolder);
}

namespace {

// The folder that holds the path's last step, reached without links, and
// that step's name; -1 with errno where a step is missing or a link.
int OpenWayTo(const std::string& inPath, std::string& outLeaf)
{
    // An absolute path starts at the root, any other at the working folder. For "/a//b/c" the
    // empty steps are skipped, "a" and "b" are opened in turn, and the descriptor of "b" is
    // returned with outLeaf "c". An empty path or one ending in a slash gives the leaf ".".
    int folder = open(!inPath.empty() && inPath[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (folder >= 0) {
        const size_t slash = inPath.find('/', start);
        const std::string step = inPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Tested before the last-step case, so ".." is refused at the end of a path as well as
        // inside it.
        if (step == "..") {
            close(folder);
            errno = EINVAL;
            return -1;
        }
        if (slash == std::string::npos) {
            outLeaf = step.empty() ? "." : step;
            return folder;
        }
        start = slash + 1;
        if (step.empty() || step == ".")
            continue;
        const int next = openat(folder, step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Kept across close, which may overwrite errno; when the open failed, the loop ends and
        // the caller sees why.
        const int error = errno;
        close(folder);
        folder = next;
        errno = error;
    }
    return -1;
}

// The entry at the path held (O_PATH), where it is no link.
int HoldWithoutLinks(const std::string& inPath)
{
    const int entry = OpenWithoutLinks(inPath, O_PATH);
    struct stat status {};
    // O_PATH opens a final link as an entry of its own, so it has to be turned away here. errno is
    // set after close so that it survives.
    if (entry >= 0 && (fstat(entry, &status) != 0 || S_ISLNK(status.st_mode))) {
        close(entry);
        errno = ELOOP;
        return -1;
    }
    return entry;
}

}  // namespace

int OpenWithoutLinks(const std::string& inPath, int inFlags, mode_t inMode)
{
    std::string leaf;
    const int folder = OpenWayTo(inPath, leaf);
    if (folder < 0)
        return -1;
    // inMode matters only when inFlags contains O_CREAT. O_NOFOLLOW covers this last step, as
    // OpenWayTo covers those before it.
    const int entry = openat(folder, leaf.c_str(), inFlags | O_NOFOLLOW | O_CLOEXEC, inMode);
    const int error = errno;
    close(folder);
    errno = error;
    return entry;
}

std::string ReadWithoutLinks(const std::string& inPath, uid_t inOwner)
{
    const int file = OpenWithoutLinks(inPath, O_PATH);
    if (file < 0)
        return std::string();
    struct stat status {};
    // Without an owner given, the file's own uid is compared with itself, so any owner passes
    // while the kind and link count still count. A refused file and an empty one both give an
    // empty string.
    if (fstat(file, &status) != 0 ||
        !IsOnlyFileOf(status, inOwner == static_cast<uid_t>(-1) ? status.st_uid : inOwner)) {
        close(file);
        return std::string();
    }
    return ReadThrough(file, nullptr).value_or(std::string());
}

bool StatusWithoutLinks(const std::string& inPath, struct stat& outStatus)
{
    const int entry = OpenWithoutLinks(inPath, O_PATH);
    if (entry < 0)
        return false;
    const bool got = fstat(entry, &outStatus) == 0;
    const int error = errno;
    close(entry);
    errno = error;
    return got;
}

bool WriteWithoutLinks(const std::string& inPath, const std::string& inText, mode_t inMode, uid_t inOwner)
{
    // O_TRUNC is left out because it would empty an existing file before its owner and kind are
    // known. O_NONBLOCK keeps the open from waiting on a pipe that has no reader.
    const int file = OpenWithoutLinks(inPath, O_WRONLY | O_CREAT | O_NONBLOCK, inMode);
    if (file < 0)
        return false;
    // An existing file is written only where it is the caller's or the
    // owner's it is meant for: never into another user's file.
    struct stat status {};
    // The order matters: && stops at the first failure, so ftruncate, fchmod and fchown are
    // reached only after the kind, link count and owner have passed. A given inOwner is used as
    // the group id too.
    bool written = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                   (status.st_uid == geteuid() || status.st_uid == inOwner) && ftruncate(file, 0) == 0 &&
                   fchmod(file, inMode) == 0 &&
                   (inOwner == static_cast<uid_t>(-1) || fchown(file, inOwner, inOwner) == 0);
    // Short writes continue from done, and an interrupted one is retried. Any other result of 0 or
    // less clears written and ends the loop, leaving what was already written in the file.
    for (size_t done = 0; written && done < inText.size();) {
        const ssize_t wrote = write(file, inText.data() + done, inText.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        done += wrote > 0 ? static_cast<size_t>(wrote) : 0;
    }
    close(file);
    return written;
}

bool MakeFolderWithoutLinks(const std::string& inPath, mode_t inMode)
{
    std::string leaf;
    const int folder = OpenWayTo(inPath, leaf);
    if (folder < 0)
        return false;
    // The path must end in the new folder's name: with a trailing slash the leaf is ".", which
    // already exists, and mkdirat fails.
    const bool made = mkdirat(folder, leaf.c_str(), inMode) == 0;
    const int error = errno;
    close(folder);
    errno = error;
    return made;
}

bool SetModeWithoutLinks(const std::string& inPath, mode_t inMode)
{
    const int entry = HoldWithoutLinks(inPath);
    if (entry < 0)
        return false;
    const bool set = chmod(ThroughDescriptor(entry).c_str(), inMode) == 0;
    close(entry);
    return set;
}

bool SetOwnerWithoutLinks(const std::string& inPath, uid_t inOwner, gid_t inGroup)
{
    const int entry = HoldWithoutLinks(inPath);
    if (entry < 0)
        return false;
    const bool set = fchownat(entry, "", inOwner, inGroup, AT_EMPTY_PATH) == 0;
    close(entry);
    return set;
}

namespace {

// Deeper trees than a test makes are not looked at.
constexpr int cDeepestWalk = 64;

// The entry of the name in the open folder, then what it holds.
void WalkEntry(int inFolder, const std::string& inName, const std::string& inPath, const EachEntry& inEach,
               int inDepth)
{
    const int entry = openat(inFolder, inName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (entry < 0 || fstat(entry, &status) != 0) {
        if (entry >= 0)
            close(entry);
        return;
    }
    // Called before the entry is listed, so a folder is reported ahead of its contents and a mode
    // changed by inEach already applies when the folder is opened for listing. The descriptor is
    // closed after this call, so inEach must not keep it.
    inEach(inPath, status, entry);
    // Listed through the entry held: a folder swapped for a link since is
    // not gone through.
    const int listing =
        S_ISDIR(status.st_mode) && inDepth < cDeepestWalk ? openat(entry, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    close(entry);
    if (listing < 0)
        return;
    // The listing stays open during the recursion because each name is opened relative to it,
    // which costs one descriptor per level. The starting path has depth 0; a folder at depth 64 is
    // still reported but not listed.
    for (const std::string& name : NamesIn(listing))
        WalkEntry(listing, name, inPath + "/" + name, inEach, inDepth + 1);
    close(listing);
}

}  // namespace

void ForEachEntryWithoutLinks(const std::string& inPath, const EachEntry& inEach)
{
    std::string leaf;
    const int folder = OpenWayTo(inPath, leaf);
    // Where the way to the path cannot be walked, inEach is never called and the caller gets no
    // error.
    if (folder < 0)
        return;
    WalkEntry(folder, leaf, inPath, inEach, 0);
    close(folder);
}

}  // namespace GTestSupport
