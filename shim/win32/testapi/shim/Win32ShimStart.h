// The start of a library of the layers that needs memory. A static object of
// such a library makes a registration as the library loads (Qt's file engine
// for the layer's paths); when no memory is left for it there, the step is
// not thrown through the loader, which cannot unwind, but noted here. The
// module's start is finished when the module asks for its own handle by an
// address of its own (GetModuleHandleExW with
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS), as a library attaching itself to
// the process does: every noted step is taken again, and one that still
// fails fails the call with ERROR_DLL_INIT_FAILED, as Windows refuses a
// library whose initialisation failed. A plug-in that cannot attach is not
// handed to its host, and its next load tries again.
#pragma once

namespace Win32Shim {

// A step of a library's start: true when it is done (or was done already).
// It runs again until it is.
typedef bool (*StartStep)() noexcept;

// Notes a step that could not be done as its library loaded. Takes no
// memory; false when the layer's list of 8 unfinished steps is full.
bool NoteUnfinishedStart(StartStep inStep) noexcept;

// Takes every noted step again, one at a time in the process; true when
// none is left unfinished.
bool FinishStart() noexcept;

}  // namespace Win32Shim
