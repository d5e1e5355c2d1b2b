#include "tests/plugin/printerlink/standin/StandInProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "plugin/printerlink/GPPIPCManager.h"
#include "tests/support/ChildProcess.h"

namespace StandInSupport {

namespace {

std::string sStandInProgram;

}  // namespace

void SetStandInProgram(const std::string& inProgram)
{
    sStandInProgram = inProgram;
}

pid_t StartStandIn(const std::vector<std::string>& inArguments, const std::string& inOutput)
{
    return GTestSupport::StartProgram(
        sStandInProgram.empty() ? GTestSupport::ProgramForThisUser(G_PRINTER_PROCESSOR_PATH) : sStandInProgram,
        inArguments, inOutput);
}

namespace {

// Whether the child has ended, without reaping it (its starter still waits
// for its exit code).
bool HasEnded(pid_t inChild)
{
    // With WNOHANG, waitid also returns 0 while the child still runs; the zeroed si_pid then tells
    // that apart from an end.
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(inChild), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == inChild;
}

}  // namespace

bool WaitUntilListening(pid_t inPeer)
{
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    if (inPeer <= 0 || !manager)
        return false;
    const auto listening = [&] { return manager->GetListeningState(inPeer) == GPPIPCManager::cListening; };
    GTestSupport::WaitFor([&] { return listening() || HasEnded(inPeer); }, 0, cListenDeadline);
    // Asked afresh, because the wait also finishes on the child's end or the deadline.
    return listening();
}

void StopStandIn(pid_t inPeer)
{
    if (inPeer <= 0)
        return;
    kill(inPeer, SIGTERM);
    // A signal may interrupt the wait before the child is reaped, hence the retry on EINTR.
    while (waitpid(inPeer, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace StandInSupport
