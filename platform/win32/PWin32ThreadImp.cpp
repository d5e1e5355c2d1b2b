#include "platform/win32/PWin32ThreadImp.h"

#include <windows.h>
#include <process.h>

#include <cerrno>
#include <cstdlib>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32SystemException.h"

namespace {
namespace PWin32ThreadImpLocal {

// What the new thread needs: made by BeginThread, owned and freed by the
// thread.
struct StartRecord {
    PWin32ThreadImp::EntryFunction fEntry;
    void* fData;
};

void RunThread(void* inRecord)
{
    StartRecord* record = static_cast<StartRecord*>(inRecord);
    try {
        record->fEntry(record->fData);
    } catch (...) {
        // Nothing may leave a thread: an escaping exception ends the process.
        std::exit(1);
    }
    delete record;
}

}  // namespace PWin32ThreadImpLocal
}  // namespace

int32_t PWin32ThreadImp::GetStartErrorID(int inErrorNumber)
{
    namespace L = PWin32ThreadImpLocal;
    switch (inErrorNumber) {
    case EAGAIN: return GMessageIDs::cThreadNoResources;
    case EINVAL: return GMessageIDs::cThreadInvalidArgument;
    case EACCES: return GMessageIDs::cThreadPermissionDenied;
    default: return GMessageIDs::cThreadCreationFailed;
    }
}

void PWin32ThreadImp::BeginThread(EntryFunction inEntry, void* inData)
{
    namespace L = PWin32ThreadImpLocal;
    if (!inEntry)
        throw GSimpleException(GetStartErrorID(EINVAL));
    L::StartRecord* record = new L::StartRecord{inEntry, inData};
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (_beginthread(&L::RunThread, 0, record) == static_cast<uintptr_t>(-1)) {
        const int error = errno;
        const DWORD systemError = GetLastError();
        delete record;
        // The runtime gives EACCES also when memory ran out; the system's own
        // error tells that apart from a refusal.
        PWin32SystemException::ThrowIfOutOfMemory(systemError);
        throw GSimpleException(GetStartErrorID(error));
    }
}

int32_t PWin32ThreadImp::GetCurrentThreadId()
{
    return static_cast<int32_t>(::GetCurrentThreadId());
}
