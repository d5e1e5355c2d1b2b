// The record of a file system that keeps no locks (NoLocks.h).
#include "NoLocks.h"

#include <errno.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "CallFaults.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace NoLocks {

namespace NoLocksLocal {

// The last refusal of this process. Fixed storage: locks are taken where
// nothing may be allocated (the lock of the objects).
struct NoLocksRecord {
    std::mutex Lock;
    bool Recorded = false;
    int Errno = 0;
    char Folder[PATH_MAX] = {};
};

NoLocksRecord& TheRecord()
{
    alignas(NoLocksRecord) static unsigned char storage[sizeof(NoLocksRecord)];
    static NoLocksRecord* record = new (storage) NoLocksRecord;
    return *record;
}

// The Linux path of the file open as the descriptor, in outPath; false when
// it cannot be had.
bool DescriptorPath(int inDescriptor, char (&outPath)[PATH_MAX])
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", inDescriptor);
    const ssize_t length = readlink(link, outPath, sizeof outPath - 1);
    if (length <= 0)
        return false;
    outPath[length] = '\0';
    return true;
}

// Whether the test seam fails this lock call: only calls on files below the
// layer's root count, as on a root whose file system keeps no locks.
bool FailsHere(int inDescriptor)
{
    static CallFaults::Site sSite("KernelLock", true);
    if (!CallFaults::gActive.load(std::memory_order_relaxed))
        return false;
    char path[PATH_MAX];
    const std::string& root = GetSettings().RootFolder;
    if (root.empty() || !DescriptorPath(inDescriptor, path) || std::strncmp(path, root.c_str(), root.size()) != 0 ||
        (path[root.size()] != '/' && path[root.size()] != '\0') || !CallFaults::CountAndCheckPath(sSite, path))
        return false;
    errno = ENOLCK;
    return true;
}

}  // namespace NoLocksLocal

int Flock(int inDescriptor, int inOperation)
{
    if ((inOperation & LOCK_UN) == 0 && NoLocksLocal::FailsHere(inDescriptor))
        return -1;
    return flock(inDescriptor, inOperation);
}

int RecordLock(int inDescriptor, int inCommand, struct flock& ioRange)
{
    if (ioRange.l_type != F_UNLCK && NoLocksLocal::FailsHere(inDescriptor))
        return -1;
    return fcntl(inDescriptor, inCommand, &ioRange);
}

bool LacksLocks(int inErrno)
{
    return inErrno == ENOLCK || inErrno == EOPNOTSUPP || inErrno == ENOTSUP;
}

DWORD Refuse(const char* inPath, int inErrno)
{
    using namespace NoLocksLocal;
    NoLocksRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Errno = inErrno;
    std::strncpy(record.Folder, inPath, sizeof record.Folder - 1);
    // The folder that holds the file.
    if (char* separator = std::strrchr(record.Folder, '/'))
        *(separator == record.Folder ? separator + 1 : separator) = '\0';
    return ERROR_LOCK_FAILED;
}

DWORD Refuse(int inDescriptor, int inErrno)
{
    char path[PATH_MAX];
    // Without the file's path, the root's folder is what is known of it.
    if (!NoLocksLocal::DescriptorPath(inDescriptor, path))
        std::snprintf(path, sizeof path, "%s/", GetSettings().RootFolder.c_str());
    return Refuse(path, inErrno);
}

DWORD ErrorOf(const char* inPath, int inErrno, DWORD inOther)
{
    return LacksLocks(inErrno) ? Refuse(inPath, inErrno) : inOther;
}

DWORD ErrorOf(int inDescriptor, int inErrno, DWORD inOther)
{
    return LacksLocks(inErrno) ? Refuse(inDescriptor, inErrno) : inOther;
}

std::string Text()
{
    using namespace NoLocksLocal;
    NoLocksRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (!record.Recorded)
        return std::string();
    const std::string folder = record.Folder;
    return " The file system of the folder " + folder + " keeps no locks (" + std::strerror(record.Errno) +
           "), so the programs that use its files cannot keep each other from changing them at once. Keep the "
           "layer's root (" +
           GetSettings().RootFolder +
           ") on a file system that keeps locks, such as a local disk, or mount the file system of that folder "
           "with its locks.";
}

}  // namespace NoLocks
}  // namespace Win32Shim
