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

[[noreturn]] void ThrowFor(const std::string& inWhat, int inError = errno)
{
    throw std::system_error(inError, std::generic_category(), inWhat);
}

// What an entry is, as a test's message may tell it (never its content).
std::string KindOf(const struct stat& inStatus)
{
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

}  // namespace

HeldFolder::HeldFolder(const std::string& inPath)
    : fFolder(open(inPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)), fPath(inPath)
{
    if (fFolder < 0)
        ThrowFor("cannot hold the folder " + inPath);
    struct stat status {};
    if (fstat(fFolder, &status) != 0 || status.st_uid != geteuid()) {
        close(fFolder);
        ThrowFor("the folder " + inPath + " is not the test's own", EPERM);
    }
}

HeldFolder::HeldFolder(int inFolder, std::string inPath) : fFolder(inFolder), fPath(std::move(inPath)) {}

HeldFolder::HeldFolder(HeldFolder&& inOther) noexcept
    : fFolder(inOther.fFolder), fPath(std::move(inOther.fPath)), fMade(std::move(inOther.fMade))
{
    inOther.fFolder = -1;
}

HeldFolder::~HeldFolder()
{
    if (fFolder >= 0)
        close(fFolder);
}

void HeldFolder::Record(const std::string& inName, int inDescriptor)
{
    struct stat status {};
    if (fstat(inDescriptor, &status) == 0)
        fMade[inName] = {status.st_dev, status.st_ino};
}

HeldFolder HeldFolder::MakeFolder(const std::string& inName, mode_t inMode)
{
    if (mkdirat(fFolder, inName.c_str(), 0700) != 0)
        ThrowFor("cannot make the folder " + PathOf(inName));
    const int folder = openat(fFolder, inName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (folder < 0 || fstat(folder, &status) != 0 || status.st_uid != geteuid() || fchmod(folder, inMode) != 0) {
        const int error = folder < 0 ? errno : EPERM;
        if (folder >= 0)
            close(folder);
        ThrowFor("cannot hold the folder " + PathOf(inName) + " it made", error);
    }
    Record(inName, folder);
    return HeldFolder(folder, PathOf(inName));
}

void HeldFolder::WriteNew(const std::string& inName, const std::string& inText, mode_t inMode)
{
    const int file = openat(fFolder, inName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        ThrowFor("cannot make the file " + PathOf(inName));
    size_t done = 0;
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
    const int entry = openat(fFolder, inName.c_str(), inFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (entry < 0) {
        if (outWhat != nullptr)
            *outWhat = fstatat(fFolder, inName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                           ? KindOf(status) + ", not what the test made"
                           : "nothing";
        return -1;
    }
    const auto made = fMade.find(inName);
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
    const bool set = chmod(ThroughDescriptor(entry).c_str(), inMode) == 0;
    close(entry);
    return set;
}

bool HeldFolder::SetOwnerOf(const std::string& inName, uid_t inUser, gid_t inGroup) const
{
    const int entry = OpenMade(inName, O_PATH, nullptr);
    if (entry < 0)
        return false;
    const bool set = fchownat(entry, "", inUser, inGroup, AT_EMPTY_PATH) == 0;
    close(entry);
    return set;
}

std::optional<std::string> HeldFolder::ReadMade(const std::string& inName, std::string* outWhat) const
{
    // The identity is checked before a byte is read: a file of another's
    // (or root's own, linked here) is never read.
    const int file = OpenMade(inName, O_PATH, outWhat);
    if (file < 0)
        return std::nullopt;
    const int reading = open(ThroughDescriptor(file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(file);
    if (reading < 0) {
        if (outWhat != nullptr)
            *outWhat = std::string("unreadable: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t read = ::read(reading, block, sizeof block);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        text.append(block, static_cast<size_t>(read));
    }
    close(reading);
    return text;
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

}  // namespace GTestSupport
