// The memory of a paging-file mapping (SealedMemory.h).
#include "SealedMemory.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shim/winerror.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

// The memory is what the paging file is on Windows: no room for a
// mapping's pages is the system's commit limit.
uint32_t MemoryError(int inErrno)
{
    if (inErrno == ENOSPC || inErrno == EDQUOT)
        return ERROR_COMMITMENT_LIMIT;
    return inErrno == EMFILE || inErrno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

uint32_t MakeSealedMemory(uint64_t inSize, bool inCommit, int& outMemory)
{
    if (inSize == 0 || inSize > static_cast<uint64_t>(INT64_MAX))
        return ERROR_NOT_ENOUGH_MEMORY;
    const int memory = memfd_create("win32shim-mapping", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0)
        return MemoryError(errno);
    uint32_t error = ERROR_SUCCESS;
    if (fchmod(memory, 0600) != 0 || ftruncate(memory, static_cast<off_t>(inSize)) != 0)
        error = errno == EFBIG || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : MemoryError(errno);
    else if (inCommit)
        if (const int failed = posix_fallocate(memory, 0, static_cast<off_t>(inSize)))
            error = MemoryError(failed);
    if (error == ERROR_SUCCESS && fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        error = MemoryError(errno);
    if (error != ERROR_SUCCESS) {
        close(memory);
        return error;
    }
    outMemory = memory;
    return ERROR_SUCCESS;
}

}  // namespace ObjectService
}  // namespace Win32Shim
