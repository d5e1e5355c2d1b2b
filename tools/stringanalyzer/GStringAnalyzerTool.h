// The command-line front end of the source string analyzer:
//
//   stringanalyzer --source <folder> [--source <folder>...]
//                  [--symbols <header>...] [--strings <string file>...]
//                  [--extra <class or namespace>...] --report <file>
//
// Paths are Windows paths; a relative one is taken from the current folder.
// The analyzer prints each source file it reads and writes its report.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

namespace GStringAnalyzerTool {

enum ExitCode : int32_t {
    cSuccess = 0,
    cFailed = 1,  // a file could not be read or written
    cUsage = 2,   // the arguments are wrong; the usage is printed
};

// Runs the tool on the arguments (without the program's name) with the
// framework started.
int32_t Run(const GTable<GString>& inArguments);

}  // namespace GStringAnalyzerTool
