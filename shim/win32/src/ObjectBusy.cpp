// The record of what another program holds (ObjectBusy.h).
#include "ObjectBusy.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "LockWait.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace ObjectBusy {

namespace ObjectBusyLocal {

// The last refusal of this process. Fixed storage: calls are refused where
// nothing may be allocated (the lock of the objects).
struct BusyRecord {
    std::mutex Lock;
    DWORD Code = ERROR_SUCCESS;
    Cause Reason = Cause::ObjectsLock;
    LockHolders::Holder Holder;
    char Path[PATH_MAX] = {};
    // A holder to be sought (RefuseHeld): of the file open as Descriptor
    // (-1: none), of that status; a writer with Writer.
    int Descriptor = -1;
    bool Writer = false;
    struct stat File {};
};

// Lets go of the file of a holder no longer to be sought. Under the
// record's lock.
void ForgetPending(BusyRecord& ioRecord)
{
    if (ioRecord.Descriptor >= 0)
        close(ioRecord.Descriptor);
    ioRecord.Descriptor = -1;
}

BusyRecord& TheRecord()
{
    alignas(BusyRecord) static unsigned char storage[sizeof(BusyRecord)];
    static BusyRecord* record = new (storage) BusyRecord;
    return *record;
}

// "<program> (process <id>)"; with inQuoted, the program's name in quotes
// (another user's: a name that user chose).
std::string Program(const LockHolders::Holder& inHolder, bool inQuoted = false)
{
    const std::string name = inQuoted ? "\"" + std::string(inHolder.Program) + "\"" : inHolder.Program;
    return (inHolder.Program[0] ? name : "a program") + " (process " + std::to_string(inHolder.Process) + ")";
}

// The wait for a lock another user's programs may hold, as the texts say
// it: "3 seconds", "1 second", "500 milliseconds".
std::string WaitText()
{
    const long long wait = static_cast<long long>(SharedLockWait().count());
    if (wait % 1000 != 0)
        return std::to_string(wait) + " milliseconds";
    return std::to_string(wait / 1000) + (wait == 1000 ? " second" : " seconds");
}

// The text of a lock kept past the wait for it, whose holder was sought:
// what the lock is (inWhat), and who holds it. Another user's program is
// named only as that user's: its name is whatever that user chose.
std::string LockText(const std::string& inFile, const char* inWhat, const LockHolders::Holder& inHolder)
{
    const std::string kept = inFile + ", " + inWhat + ", and has kept it for more than " + WaitText();
    const char* const cUntilLetGo = "; it is free again once that user's programs have let it go.";
    if (inHolder.IsCallersUser())
        return "A program of yours, " + Program(inHolder) + ", holds " + kept +
               "; it is free again once that program has let it go: quit it, or end it if it does not respond.";
    if (inHolder.Known())
        return "Another user of this computer holds " + kept + ", through a program of that user's, " +
               Program(inHolder, true) + cUntilLetGo;
    if (inHolder.OthersOnly)
        return "Another user of this computer holds " + kept + cUntilLetGo;
    return "A program holds " + kept +
           "; which one could not be found: a program of another user of this computer, or one of yours that does "
           "not respond. It is free again once that program has let it go.";
}

// The text of a named object's file that a program holds (inWhat: what it
// is, as it holds it; inOwnWhat the same where a program of the caller's
// user holds it, when it says otherwise): a program of the caller's user
// where one is seen (LockHolders.h), else another user's, named where seen.
std::string HeldText(const std::string& inFile, const char* inWhat, const LockHolders::Holder& inHolder,
                     const char* inOwnWhat = nullptr)
{
    if (inHolder.IsCallersUser())
        return "A program of yours, " + Program(inHolder) + ", holds " + inFile + ", " + (inOwnWhat ? inOwnWhat : inWhat) +
               "; it is free again once that program has let it go: quit it, or end it if it does not respond.";
    const std::string through =
        inHolder.Known() ? ", through a program of that user's, " + Program(inHolder, true) : std::string();
    return "Another user of this computer holds " + inFile + ", " + inWhat + through +
           "; it is free again once that user's programs have let it go.";
}

// Whether the file open as inDescriptor (a description of this process's
// own, which holds no lock) is still locked as the refusal found it: by its
// holders' read locks, and with inWriter by a write lock against them.
bool StillLocked(int inDescriptor, bool inWriter)
{
    struct flock range {};
    range.l_type = inWriter ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    return fcntl(inDescriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

}  // namespace ObjectBusyLocal

DWORD Refuse(const char* inPath, Cause inCause, const LockHolders::Holder& inHolder)
{
    using namespace ObjectBusyLocal;
    const bool own = inCause != Cause::RegistryLock && inHolder.IsCallersUser();
    BusyRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Code = own ? ERROR_EXCL_SEM_ALREADY_OWNED : ERROR_BUSY;
    record.Reason = inCause;
    record.Holder = inHolder;
    ForgetPending(record);
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    return record.Code;
}

DWORD RefuseHeld(const char* inPath, Cause inCause, int inDescriptor, bool inWriter)
{
    using namespace ObjectBusyLocal;
    // The file is opened anew through this process's own descriptor (never
    // by its path, in folders other users write), so that the test of its
    // locks meets no lock of the caller's.
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", inDescriptor);
    const int file = open(own, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    const bool known = file >= 0 && fstat(file, &status) == 0;
    const DWORD code = Refuse(inPath, inCause);
    BusyRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (known) {
        record.Descriptor = file;
        record.Writer = inWriter;
        record.File = status;
    } else if (file >= 0) {
        close(file);
    }
    return code;
}

DWORD Settle(DWORD inError) noexcept
{
    using namespace ObjectBusyLocal;
    BusyRecord& record = TheRecord();
    struct stat file {};
    bool writer = false;
    bool locked = false;
    bool list = false;
    {
        std::lock_guard<std::mutex> guard(record.Lock);
        if (inError != ERROR_BUSY || record.Code != ERROR_BUSY || record.Descriptor < 0)
            return inError;
        file = record.File;
        writer = record.Writer;
        // Sought only while the file is still locked (the holder may have
        // let go meanwhile, and then none would be found). A list of
        // holders is sought among other users' programs alone, which hold
        // no lock there once they let go.
        list = record.Reason == Cause::HolderList;
        locked = list || StillLocked(record.Descriptor, writer);
        ForgetPending(record);
    }
    const LockHolders::Holder holder = !locked ? LockHolders::Holder()
                                       : list  ? LockHolders::FindOthers(file)
                                               : LockHolders::Find(file, writer);
    std::lock_guard<std::mutex> guard(record.Lock);
    if (record.Code != ERROR_BUSY || record.File.st_ino != file.st_ino || record.File.st_dev != file.st_dev)
        return inError;  // another thread refused a call meanwhile
    record.Holder = holder;
    if (record.Reason != Cause::RegistryLock && holder.IsCallersUser())
        record.Code = ERROR_EXCL_SEM_ALREADY_OWNED;
    return record.Code;
}

std::string Text(DWORD inCode)
{
    using namespace ObjectBusyLocal;
    BusyRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (record.Code == ERROR_SUCCESS || record.Code != inCode)
        return std::string();
    const std::string file = record.Path;
    switch (record.Reason) {
    case Cause::ObjectsLock:
        return LockText(file, "the lock that every user's programs take to make or open a named object",
                        record.Holder);
    case Cause::LockedFile:
        return HeldText(file, "the file of a named object, locked against the object's other users", record.Holder);
    case Cause::DamagedObject:
        return HeldText(file, "a named object of that user's that is damaged", record.Holder,
                        "a named object of another user of this computer that is damaged");
    case Cause::ForeignLock:
        return "Another user of this computer made " + file +
               ", the lock that every user's programs take to make or open a named object, and may remove it at "
               "any time; it is every user's once the administrator of this computer has run the command "
               "win32shim-share-root " + GetSettings().RootFolder + ".";
    case Cause::RegistryLock:
        return LockText(file, "the lock that the machine's registry keys are changed under", record.Holder);
    case Cause::ForeignRegistryLock:
        return "Another user of this computer made " + file +
               ", in the place of the lock that the registry keys beside it are changed under, where only the "
               "folder's owner makes files; they can be changed again once an administrator has removed it.";
    case Cause::HolderList:
        return HeldText(file,
                        "the list in which your programs mark the named objects they hold, locked against their "
                        "marks, so that they can neither make nor open a named object",
                        record.Holder);
    case Cause::EarlierVersionObject: {
        const std::string holder = record.Holder.IsCallersUser()
                                       ? "A program of yours, " + Program(record.Holder) + ", holds "
                                       : "A program holds ";
        return holder + file +
               ", a named object in the place where programs of an earlier version keep their objects, while "
               "programs of this version hold another object under the same name: the two cannot meet. Update "
               "that program to this version; or quit it, so that this program uses the other object; or, while "
               "only programs of yours hold the other one, quit them and start this program again while that one "
               "runs, so that it uses the same object.";
    }
    }
    return std::string();
}

}  // namespace ObjectBusy
}  // namespace Win32Shim
