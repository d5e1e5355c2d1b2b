// The start of a library of the layers that needs memory. A static object of
// such a library makes a registration as the library loads (Qt's file engine
// for the layer's paths); when no memory is left for it there, the step is
// not thrown through the loader, which cannot unwind, but noted here, and
// taken again when the start is finished: the host SDK's entry of a plug-in
// finishes it before the plug-in is handed to the host (PlugIn::GetStarted),
// as a Windows loader refuses a library whose initialisation failed. A
// plug-in whose start cannot be finished yet is not handed out; its next
// load tries again.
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
