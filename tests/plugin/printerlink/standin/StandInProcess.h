// The printer-processor stand-in (tools/printerprocessor) as a process of
// its own, free of any test framework: started with its output in a file,
// waited for until it listens for jobs, and stopped. The tests' peers
// (StandInPeer.h) and the export benchmark start it through these. The
// program's path comes from the target's G_PRINTER_PROCESSOR_PATH; the
// printer-processor link is linked with this file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace StandInSupport {

// How long a stand-in may take to come to listen for jobs: a bound on a
// hang, as the tests' for any child.
constexpr std::chrono::milliseconds cListenDeadline = GTestSupport::cChildDeadline;

// Starts a stand-in with the arguments, its output and its errors going to
// the file (made anew); its process id, or 0 when it could not be started.
pid_t StartStandIn(const std::vector<std::string>& inArguments, const std::string& inOutput);

// The program StartStandIn starts from now on in this process: a copy of the
// stand-in (a process of another user may not reach the build's). Empty: the
// build's.
void SetStandInProgram(const std::string& inProgram);

// Polls the link's manager until the stand-in listens for jobs; gives up at
// the deadline, or at once when the process has ended (it is left to be
// reaped by its starter). Whether it listens.
bool WaitUntilListening(pid_t inPeer);

// Asks a stand-in to end (SIGTERM) and reaps it.
void StopStandIn(pid_t inPeer);

}  // namespace StandInSupport
