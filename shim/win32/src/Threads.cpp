// Threads of this process: CreateThread and the C runtime's _beginthread and
// _beginthreadex over pthreads. A thread object records the thread's id and
// exit code and is signalled when the thread ends; a thread created suspended
// waits for ResumeThread before it runs its function.
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "CallBoundary.h"
#include "HandleTable.h"
#include "ProcessObjects.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winproc.h"
#include "shim/crtprocess.h"
#include "shim/winsync.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace ThreadsLocal {

const LONG_PTR cCurrentThread = -2;

class ThreadObject : public ThreadHandleBase {
public:
    explicit ThreadObject(bool inSuspended) : fSuspendCount(inSuspended ? 1 : 0) {}

    DWORD Wait(DWORD inMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(fLock);
        if (inMilliseconds == INFINITE) {
            fChanged.wait(lock, [this] { return fEnded; });
            return WAIT_OBJECT_0;
        }
        return fChanged.wait_for(lock, std::chrono::milliseconds(inMilliseconds), [this] { return fEnded; })
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
    }

    DWORD ExitCode() override
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fEnded ? fExitCode : static_cast<DWORD>(STILL_ACTIVE);
    }

    DWORD Id() override
    {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait(lock, [this] { return fId != 0; });
        return fId;
    }

    DWORD Resume() override
    {
        std::lock_guard<std::mutex> guard(fLock);
        const DWORD previous = fSuspendCount;
        if (fSuspendCount > 0 && --fSuspendCount == 0)
            fChanged.notify_all();
        return previous;
    }

    // Run by the new thread.
    void Started(DWORD inId)
    {
        std::unique_lock<std::mutex> lock(fLock);
        fId = inId;
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return fSuspendCount == 0; });
    }

    void Ended(DWORD inExitCode)
    {
        std::lock_guard<std::mutex> guard(fLock);
        fEnded = true;
        fExitCode = inExitCode;
        fChanged.notify_all();
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    DWORD fId = 0;
    DWORD fSuspendCount;
    bool fEnded = false;
    DWORD fExitCode = 0;
};

struct StartRecord {
    std::function<DWORD()> Run;
    std::shared_ptr<ThreadObject> Object;
    HANDLE CloseAtEnd;  // _beginthread's handle, closed by the runtime when the thread ends
};

// The exit code given to ExitThread or _endthreadex by the running thread.
thread_local bool tExitCodeGiven = false;
thread_local DWORD tExitCode = 0;

// Marks the thread ended however it leaves: by returning, or by ExitThread,
// which unwinds the thread's stack.
struct EndOfThread {
    StartRecord* Record;
    DWORD ExitCode = 0;

    ~EndOfThread()
    {
        Record->Object->Ended(tExitCodeGiven ? tExitCode : ExitCode);
        if (Record->CloseAtEnd)
            RemoveHandle(Record->CloseAtEnd);
        delete Record;
    }
};

void* ThreadMain(void* inRecord)
{
    StartRecord* record = static_cast<StartRecord*>(inRecord);
    record->Object->Started(GetCurrentThreadId());
    EndOfThread end{record};
    end.ExitCode = record->Run();
    return nullptr;
}

// Starts a thread; returns 0 or an errno value (ENOMEM with the last error
// ERROR_NOT_ENOUGH_MEMORY when an allocation fails). Everything the thread
// needs is made before it starts, so a start that fails has run nothing and
// takes back what it made.
int Start(std::function<DWORD()> inRun, size_t inStackSize, bool inSuspended, bool inCloseAtEnd, HANDLE& outHandle,
          std::shared_ptr<ThreadObject>& outObject)
{
    return WithoutExceptions<int>(ENOMEM, [&] {
        auto object = std::make_shared<ThreadObject>(inSuspended);
        std::unique_ptr<StartRecord> record(new StartRecord{std::move(inRun), object, nullptr});
        const HANDLE handle = AddHandle(object);
        if (inCloseAtEnd)
            record->CloseAtEnd = handle;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        int result = 0;
        if (inStackSize != 0) {
            const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
            const size_t least = static_cast<size_t>(PTHREAD_STACK_MIN);
            size_t size = inStackSize < least ? least : inStackSize;
            size = (size + page - 1) / page * page;
            if (pthread_attr_setstacksize(&attributes, size) != 0)
                result = EINVAL;
        }
        pthread_t thread;
        if (result == 0)
            result = pthread_create(&thread, &attributes, ThreadMain, record.get());
        pthread_attr_destroy(&attributes);
        if (result != 0) {
            RemoveHandle(handle);
            SetLastError(result == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
            return result;
        }
        record.release();  // the thread's own now
        outHandle = handle;
        outObject = std::move(object);
        return 0;
    });
}

// The C runtime's errno for a failed start.
int RuntimeError(int inResult)
{
    switch (inResult) {
    case EAGAIN:
    case EINVAL:
        return inResult;
    default:
        return EACCES;  // not enough memory, or not allowed
    }
}

}  // namespace ThreadsLocal

}  // namespace Win32Shim

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    using namespace Win32Shim::ThreadsLocal;
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = nullptr;
    std::shared_ptr<ThreadObject> object;
    if (Start([lpStartAddress, lpParameter] { return lpStartAddress(lpParameter); }, dwStackSize,
              (dwCreationFlags & CREATE_SUSPENDED) != 0, false, handle, object) != 0)
        return nullptr;
    if (lpThreadId)
        *lpThreadId = object->Id();
    return handle;
}

void WINAPI ExitThread(DWORD dwExitCode)
{
    Win32Shim::ThreadsLocal::tExitCodeGiven = true;
    Win32Shim::ThreadsLocal::tExitCode = dwExitCode;
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (reinterpret_cast<LONG_PTR>(hThread) == Win32Shim::ThreadsLocal::cCurrentThread) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto thread = Win32Shim::FindHandleOf<Win32Shim::ThreadHandleBase>(hThread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = thread->ExitCode();
    return TRUE;
}

DWORD WINAPI GetThreadId(HANDLE Thread)
{
    if (reinterpret_cast<LONG_PTR>(Thread) == Win32Shim::ThreadsLocal::cCurrentThread)
        return GetCurrentThreadId();
    auto thread = Win32Shim::FindHandleOf<Win32Shim::ThreadHandleBase>(Thread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return thread->Id();
}

DWORD WINAPI ResumeThread(HANDLE hThread)
{
    auto thread = Win32Shim::FindHandleOf<Win32Shim::ThreadHandleBase>(hThread);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    return thread->Resume();
}

uintptr_t _beginthread(void (*start_address)(void*), unsigned stack_size, void* arglist)
{
    using namespace Win32Shim::ThreadsLocal;
    if (!start_address) {
        errno = EINVAL;
        return static_cast<uintptr_t>(-1);
    }
    HANDLE handle = nullptr;
    std::shared_ptr<ThreadObject> object;
    const int result = Start(
        [start_address, arglist] {
            start_address(arglist);
            return DWORD(0);
        },
        stack_size, false, true, handle, object);
    if (result != 0) {
        errno = RuntimeError(result);
        return static_cast<uintptr_t>(-1);
    }
    return reinterpret_cast<uintptr_t>(handle);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned (*start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr)
{
    using namespace Win32Shim::ThreadsLocal;
    if (!start_address) {
        errno = EINVAL;
        return 0;
    }
    HANDLE handle = nullptr;
    std::shared_ptr<ThreadObject> object;
    const int result = Start([start_address, arglist] { return static_cast<DWORD>(start_address(arglist)); },
                             stack_size, (initflag & CREATE_SUSPENDED) != 0, false, handle, object);
    if (result != 0) {
        errno = RuntimeError(result);
        return 0;
    }
    if (thrdaddr)
        *thrdaddr = object->Id();
    return reinterpret_cast<uintptr_t>(handle);
}

void _endthread()
{
    ExitThread(0);
}

void _endthreadex(unsigned retval)
{
    ExitThread(retval);
}
