// The header at the start of every kernel object's file (KernelObjects.h):
// its layout, shared by every process of the layer (no pointers in it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "KernelObjects.h"

namespace Win32Shim {
namespace KernelObjects {

const uint32_t cMagic = 0x4B323357;  // "W32K"
const uint32_t cLayoutVersion = 2;   // 1 held a process-shared mutex and a registry of holders

// What the owner of a mutex leaves in the header, where it may write the
// file: who owns the mutex, so that the next owner tells whether the last one
// ended holding it (WAIT_ABANDONED). Who owns the mutex is the kernel's lock;
// the note only tells how the last owner let it go.
struct MutexNote {
    enum State : uint32_t { cFree = 0, cHeld = 1, cAbandoned = 2 };
    int32_t Pid;          // the owner's process
    uint32_t State;
    uint64_t StartTime;   // of the owner's process (ids are reused)
    uint64_t Generation;  // counts the owners, so that a note is told once
};

struct Header {
    uint32_t Magic;  // cMagic once the object is complete
    uint32_t LayoutVersion;
    uint32_t ObjectKind;
    uint32_t Protection;  // a mapping's page protection
    uint64_t DataSize;    // a mapping's size in bytes
    MutexNote Note;       // of a mutex object
    // When the object was made, in nanoseconds of the system's clock (never
    // 0), for the builds before this one, which chose by it among held files
    // of one name; what a header says decides nothing here (ObjectChoice.h).
    // Builds before those left it 0.
    uint64_t MadeAt;
};
static_assert(sizeof(Header) <= cHeaderSize, "the header fits its pages");

inline Header* HeaderOf(void* inMapping)
{
    return static_cast<Header*>(inMapping);
}

}  // namespace KernelObjects
}  // namespace Win32Shim
