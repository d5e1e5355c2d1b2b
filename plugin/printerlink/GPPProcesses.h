// The printer-processor processes a job may go to: those whose executable's
// file name is exactly cPrinterProcessorName and that belong to the calling
// user (the printer processor runs in the user's own session; a job, which
// names the user and a file, goes to no other user's process).
#pragma once

#include <cstdint>

#include "core/GTable.h"

namespace GPPProcesses {

extern const char* const cPrinterProcessorName;  // "VevozidUzerivedaDav.exe"

// Empties the table, then lists the calling user's printer-processor
// processes, the calling process left out.
void GetPrinterProcessorIDs(GTable<int32_t>& outIDs);

}  // namespace GPPProcesses
