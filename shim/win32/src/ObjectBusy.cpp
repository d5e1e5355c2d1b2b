// The record of what another user holds (ObjectBusy.h).
#include "ObjectBusy.h"

#include <limits.h>

#include <cstring>
#include <mutex>
#include <new>

#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace ObjectBusy {

namespace ObjectBusyLocal {

// The last refusal of this process. Fixed storage: calls are refused where
// nothing may be allocated (the lock of the objects).
struct BusyRecord {
    std::mutex Lock;
    bool Recorded = false;
    Cause Reason = Cause::ObjectsLock;
    char Path[PATH_MAX] = {};
};

BusyRecord& TheRecord()
{
    alignas(BusyRecord) static unsigned char storage[sizeof(BusyRecord)];
    static BusyRecord* record = new (storage) BusyRecord;
    return *record;
}

}  // namespace ObjectBusyLocal

DWORD Refuse(const char* inPath, Cause inCause)
{
    using namespace ObjectBusyLocal;
    BusyRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Reason = inCause;
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    return ERROR_BUSY;
}

std::string Text()
{
    using namespace ObjectBusyLocal;
    BusyRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (!record.Recorded)
        return std::string();
    const std::string file = record.Path;
    const char* const cUntilLetGo = "; it is free again once that user's programs have let it go.";
    switch (record.Reason) {
    case Cause::ObjectsLock:
        return "Another user of this computer holds " + file +
               ", the lock that every user's programs take to make or open a named object, and has kept it for "
               "more than 3 seconds" + cUntilLetGo;
    case Cause::LockedFile:
        return "Another user of this computer holds " + file +
               ", the file of a named object, locked against the object's other users" + cUntilLetGo;
    case Cause::DamagedObject:
        return "Another user of this computer holds " + file + ", a named object of that user's that is damaged" +
               cUntilLetGo;
    case Cause::SecondObject:
        return "Another user of this computer holds " + file +
               ", a second live object under the name of one that this program would use" + cUntilLetGo;
    case Cause::ForeignLock:
        return "Another user of this computer made " + file +
               ", the lock that every user's programs take to make or open a named object, and may remove it at "
               "any time; it is every user's once the administrator of this computer has run the command "
               "win32shim-share-root " + GetSettings().RootFolder + ".";
    case Cause::RegistryLock:
        return "Another user of this computer holds " + file +
               ", the lock that the machine's registry keys are changed under, and has kept it for more than 3 "
               "seconds" + cUntilLetGo;
    case Cause::ForeignRegistryLock:
        return "Another user of this computer made " + file +
               ", in the place of the lock that the registry keys beside it are changed under, where only the "
               "folder's owner makes files; they can be changed again once an administrator has removed it.";
    }
    return std::string();
}

}  // namespace ObjectBusy
}  // namespace Win32Shim
