// The guard of the layer's mapped shared memory: object headers and views.
//
// A Windows section never shrinks under its views; a POSIX shared-memory
// object can be cut short by any process that may write it (ftruncate, the
// truncate command), and a page of a view past the file's new end then
// faults with SIGBUS. The layer keeps Windows' promise for the memory it
// mapped: every mapping of the layer is entered here, and a SIGBUS handler,
// installed once per process when the first range is entered, replaces the
// pages of an entered range that lie past its file's end by zero pages (of
// the range's protection, private to this process), so that the reader sees
// a damaged block and goes on. The range is then marked lost: it no longer
// shows the object, even if the file grows again.
//
// Every other SIGBUS (an address outside the entered ranges, a page the
// file still holds, a signal sent by a process) goes to the action that was
// in place before the layer's: its handler, or the default action, which
// ends the process. The registry is read by the handler without locks.
//
// All copies of the layer in a process (the host program's and each
// plug-in library's) share one registry and one handler (ProcessShared.h);
// a copy that is unloaded hands the handler over to a copy still loaded, or
// puts the earlier action back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Win32Shim {
namespace ViewFaults {

// Enters the range [inBase, inBase + inLength), which maps inDescriptor from
// inFileOffset with the page protection inProtection (PROT_... bits). The
// descriptor must stay open until the range leaves. False when no memory
// is left for the entry.
bool Enter(void* inBase, size_t inLength, int inDescriptor, uint64_t inFileOffset, int inProtection);
// Takes the range entered at inBase out, before it is unmapped.
void Leave(const void* inBase);
// Whether pages of the range entered at inBase were lost to a cut of its
// file and replaced by zero pages.
bool WasLost(const void* inBase);

}  // namespace ViewFaults
}  // namespace Win32Shim
