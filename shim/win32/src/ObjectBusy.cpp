// The record of what another program holds (ObjectBusy.h).
#include "ObjectBusy.h"

#include <limits.h>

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
// nothing may be allocated.
struct BusyRecord {
    std::mutex Lock;
    DWORD Code = ERROR_SUCCESS;
    Cause Reason = Cause::RegistryLock;
    LockHolders::Holder Holder;
    char Path[PATH_MAX] = {};
};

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
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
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
    case Cause::RegistryLock:
        return LockText(file, "the lock that the machine's registry keys are changed under", record.Holder);
    case Cause::ForeignRegistryLock:
        return "Another user of this computer made " + file +
               ", in the place of the lock that the registry keys beside it are changed under, where only the "
               "folder's owner makes files; they can be changed again once an administrator has removed it.";
    case Cause::EarlierVersionObject: {
        const std::string holder = record.Holder.IsCallersUser()
                                       ? "A program of yours, " + Program(record.Holder) + ", holds "
                                       : "A program holds ";
        return holder + file +
               ", a named object in the place where programs of an earlier version of the layer keep their "
               "objects; programs of this version keep theirs in the root's object service, which does not start "
               "while such a program holds objects, for the two would not meet under one name. Quit that program "
               "(or update it to this version), then start this one again.";
    }
    }
    return std::string();
}

}  // namespace ObjectBusy
}  // namespace Win32Shim
