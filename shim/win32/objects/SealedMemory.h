// The memory of a paging-file mapping: anonymous memory (memfd) sealed at its
// size, so that no holder of a descriptor can grow or cut it under another's
// view, as a Windows section never changes its size.
#pragma once

#include <cstdint>

namespace Win32Shim {
namespace ObjectService {

// Makes the memory of inSize bytes (1 or more), readable and writable by the
// calling user alone, so that a holder given a descriptor to read cannot
// open it again to write; with inCommit every page is taken now, so that a
// machine without the memory fails the creation, never a later touch of a
// page. A Windows error: ERROR_NOT_ENOUGH_MEMORY for a size no memory may
// have, ERROR_COMMITMENT_LIMIT where the pages are not to be had,
// ERROR_TOO_MANY_OPEN_FILES.
uint32_t MakeSealedMemory(uint64_t inSize, bool inCommit, int& outMemory);

}  // namespace ObjectService
}  // namespace Win32Shim
