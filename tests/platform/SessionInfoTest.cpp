// The session service: the process's session, the session list and the
// namespace paths, on every Windows version around the bounds of the
// session namespaces. The OS code and the current session are fixed per
// process, so the versions run in child processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GTable.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PSystem.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSessions.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace SessionInfoTestLocal {

using IPCTestSupport::Versions;

using GTestSupport::StringOf;

std::vector<int32_t> SessionIDs()
{
    GTable<int32_t> table;
    table.Append(99);  // emptied first
    GSessionInfo::GetInstance()->GetSessionIDs(table);
    return std::vector<int32_t>(table.GetData(), table.GetData() + table.GetCount());
}

// The machine's sessions for the children: the services' session, the
// console and a remote session.
const std::vector<Win32Shim::SessionEntry> cMachineSessions = {
    {0, "Services", 4 /* WTSDisconnected */}, {1, "Console", 0 /* WTSActive */}, {4, "RDP-Tcp#0", 0}};
const int32_t cChildSession = 4;

class SessionInfoTest : public IPCTestSupport::FrameworkSuite {};

TEST_F(SessionInfoTest, OneInstanceServesTheProcess)
{
    GSessionInfo* info = GSessionInfo::GetInstance();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(info, GSessionInfo::GetInstance());
    EXPECT_EQ(static_cast<int32_t>(Win32Shim::GetSettings().SessionId), info->GetCurrentSessionID());
}

TEST_F(SessionInfoTest, MemoryPathNamesTheGlobalOrTheSessionNamespace)
{
    ASSERT_FALSE(PSystem::GetOSCode() >= 3003 && PSystem::GetOSCode() <= 3007);
    const struct {
        int32_t fSession;
        const char* fPath;
    } cPaths[] = {{-1, "Global\\"},       {INT32_MIN, "Global\\"}, {0, "Session\\0\\"},
                  {12, "Session\\12\\"}, {INT32_MAX, "Session\\2147483647\\"}};
    GSessionInfo* info = GSessionInfo::GetInstance();
    for (const auto& row : cPaths) {
        EXPECT_EQ(row.fPath, StringOf(info->GetMemoryPath(row.fSession))) << row.fSession;
        GBuffer path("stale");
        info->GetMemoryPath(path, row.fSession);
        EXPECT_EQ(row.fPath, StringOf(path)) << row.fSession;
    }
}

// Checks everything the session service says on the version of the case.
// Exit code 0, or the number of the first check that failed.
G_TEST_CHILD(SessionInfoOnVersion)
{
    const IPCTestSupport::WindowsVersion& version = Versions().at(std::stoul(inArguments.at(0)));
    IPCTestSupport::RunAs(version);
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.SessionId = cChildSession;
    Win32Shim::SetSettings(settings);
    IPCTestSupport::ChildFramework framework;
    if (PSystem::GetOSCode() != version.fOsCode)
        return 1;
    const bool namespaces = version.fOsCode < 3003 || version.fOsCode > 3007;
    GSessionInfo* info = GSessionInfo::GetInstance();
    if (info->GetCurrentSessionID() != (namespaces ? cChildSession : -1))
        return 2;
    const std::vector<int32_t> expected = namespaces ? std::vector<int32_t>{-1, 0, 1, 4} : std::vector<int32_t>{-1};
    if (SessionIDs() != expected)
        return 3;
    if (StringOf(info->GetMemoryPath(-1)) != (namespaces ? "Global\\" : ""))
        return 4;
    if (StringOf(info->GetMemoryPath(0)) != (namespaces ? "Session\\0\\" : ""))
        return 5;
    if (StringOf(info->GetMemoryPath(12)) != (namespaces ? "Session\\12\\" : ""))
        return 6;
    return 0;
}

class SessionInfoVersionTest : public testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() { Win32Shim::SetSessionList(cMachineSessions); }
    static void TearDownTestSuite() { Win32Shim::SetSessionList({}); }
};

TEST_P(SessionInfoVersionTest, SessionsAndPathsFollowTheVersion)
{
    EXPECT_EQ(0, GTestSupport::RunChild("SessionInfoOnVersion", {std::to_string(GetParam())}))
        << "1 OS code, 2 current session, 3 session list, 4-6 memory paths";
}

INSTANTIATE_TEST_SUITE_P(Versions, SessionInfoVersionTest, testing::Range<size_t>(0, Versions().size()),
                         IPCTestSupport::VersionName);

// The session is asked once: a later change of the process's session is not
// seen.
G_TEST_CHILD(SessionInfoAskedOnce)
{
    IPCTestSupport::ChildFramework framework;
    const int32_t first = GSessionInfo::GetInstance()->GetCurrentSessionID();
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.SessionId = static_cast<DWORD>(first + 1);
    Win32Shim::SetSettings(settings);
    return GSessionInfo::GetInstance()->GetCurrentSessionID() == first ? 0 : 1;
}

TEST(SessionInfoLifetime, CurrentSessionIsFixedAtCreation)
{
    EXPECT_EQ(0, GTestSupport::RunChild("SessionInfoAskedOnce"));
}

}  // namespace SessionInfoTestLocal
}  // namespace
