#include "io/GLockByFile.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PSystem.h"

std::atomic<int32_t> GLockByFile::sMaxWaitMilliseconds(GLockByFile::cDefaultMaxWaitMilliseconds);

GLockByFile::GLockByFile(const GPathName& inLockFile, GLockFile::LockType inType, bool inWait,
                         int32_t inMaxWaitMilliseconds)
    : fHasLock(false), fLockFile(inLockFile)
{
    fHasLock = fLockFile.IsLocked(inType) || fLockFile.Lock(inType);
    if (fHasLock || !inWait)
        return;
    const int32_t maxWait = inMaxWaitMilliseconds > 0 ? inMaxWaitMilliseconds : GetMaxWait();
    // The pauses are counted rather than timed, so the bound holds whatever
    // clock the process runs on.
    for (int32_t waited = 0; !fHasLock; waited += cRetryMilliseconds) {
        if (waited >= maxWait)
            throw GLockBusyException();
        PSystem::MilliSleep(cRetryMilliseconds);
        fHasLock = fLockFile.Lock(inType);
    }
}

GLockByFile::GLockByFile(const GLockByFile& inOther) : fHasLock(inOther.fHasLock), fLockFile(inOther.fLockFile)
{
}

GLockByFile::~GLockByFile()
{
    ReleaseLock();
}

void GLockByFile::ReleaseLock()
{
    if (!fHasLock)
        return;
    fLockFile.UnLock();
    fHasLock = false;
}

void GLockByFile::SetMaxWait(int32_t inMilliseconds)
{
    sMaxWaitMilliseconds = inMilliseconds > 0 ? inMilliseconds : static_cast<int32_t>(cDefaultMaxWaitMilliseconds);
}

int32_t GLockByFile::GetMaxWait()
{
    return sMaxWaitMilliseconds;
}
