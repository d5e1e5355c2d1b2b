#include "platform/win32/PWin32SemaphoreImp.h"

#include <cstdint>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"

namespace PWin32SemaphoreLocal {

// The failure of a wait or a release: "General Exception" with the system's
// error code in unsigned decimal as its text.
[[noreturn]] void ThrowSystemError()
{
    const uint32_t error = GetLastError();
    throw GCustomException(GMessageIDs::cGeneralException, GString(error));
}

}  // namespace PWin32SemaphoreLocal

PWin32SemaphoreImp::PWin32SemaphoreImp(int32_t inInitialCount) : fSemaphore(nullptr)
{
    // The maximum is one more than the initial count; a count with no room
    // above it is refused as the system refuses a bad maximum.
    if (inInitialCount < INT32_MAX)
        fSemaphore.Reset(CreateSemaphoreA(nullptr, inInitialCount, inInitialCount + 1, nullptr));
    if (!fSemaphore.Get())
        throw GSimpleException(GMessageIDs::cCouldNotCreateMutex);
}

PWin32SemaphoreImp::~PWin32SemaphoreImp() = default;

DWORD PWin32SemaphoreImp::Wait()
{
    const DWORD result = WaitForSingleObjectEx(fSemaphore.Get(), INFINITE, TRUE);
    if (result == WAIT_FAILED)
        PWin32SemaphoreLocal::ThrowSystemError();
    return result;
}

// A wait ended by an asynchronous call (WAIT_IO_COMPLETION) took no count, so
// only WAIT_OBJECT_0 answers true.
bool PWin32SemaphoreImp::TryToWait()
{
    return WaitForSingleObjectEx(fSemaphore.Get(), 0, TRUE) == WAIT_OBJECT_0;
}

void PWin32SemaphoreImp::Signal()
{
    if (!ReleaseSemaphore(fSemaphore.Get(), 1, nullptr))
        PWin32SemaphoreLocal::ThrowSystemError();
}
