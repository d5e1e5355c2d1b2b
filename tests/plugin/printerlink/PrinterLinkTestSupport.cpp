#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"

namespace PrinterLinkTestSupport {

void LinkSuite::SetUpTestSuite()
{
    GPPLayer::Initialize();
}

void LinkSuite::TearDownTestSuite()
{
    GPPLayer::Finalize();
}

ChildLink::ChildLink()
{
    GPPLayer::Initialize();
}

ChildLink::~ChildLink()
{
    GPPLayer::Finalize();
}

int32_t Self()
{
    return GProcessInfo::GetInstance()->GetCurrentProcessID();
}

int32_t CurrentSession()
{
    return GSessionInfo::GetInstance()->GetCurrentSessionID();
}

std::string Path(int32_t inSession)
{
    const GBuffer path = GSessionInfo::GetInstance()->GetMemoryPath(inSession);
    return std::string(reinterpret_cast<const char*>(path.GetRawData()), static_cast<size_t>(path.GetLength()));
}

std::string TableName(bool inGlobal, int32_t inTableType)
{
    const GBuffer id = GPPIPCMessageQueueMgr::GetTableID(inTableType);
    return Path(inGlobal ? -1 : CurrentSession()) + "OrvShD"
           + std::string(reinterpret_cast<const char*>(id.GetRawData()), static_cast<size_t>(id.GetLength()));
}

std::string QueueName(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber)
{
    return Path(inSession) + "OrvShDP" + std::to_string(inProcessID) + "MQ" + std::to_string(inQueueNumber);
}

GBuffer Bytes(const std::string& inText)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inText.data()), static_cast<int32_t>(inText.size()));
}

GBuffer Filled(int32_t inLength, unsigned char inByte)
{
    GBuffer data;
    data.SetLength(inLength);
    if (inLength > 0)
        std::memset(data.GetWritePtr(), inByte, static_cast<size_t>(inLength));
    return data;
}

bool ChildRuns(int inProcessID)
{
    // Looks without reaping, so WaitChildEnd still gets the exit code.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, static_cast<id_t>(inProcessID), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

bool WaitFor(const std::function<bool()>& inCondition, int inProcessID)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        if (inCondition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (inProcessID != 0 && !ChildRuns(inProcessID))
            return inCondition();
        usleep(20000);
    }
}

int WaitChildEnd(int inProcessID)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(inProcessID, &status, WNOHANG);
        if (done == inProcessID)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(inProcessID, SIGKILL);
            waitpid(inProcessID, &status, 0);
            return -1;
        }
        usleep(20000);
    }
}

}  // namespace PrinterLinkTestSupport
