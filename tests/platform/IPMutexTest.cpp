// Named inter-process mutexes: their names in the mutex namespace on every
// Windows version, exclusion between processes, recursion, abandonment by a
// process that died holding the mutex, and failures.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "platform/GIPMutexLocker.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace IPMutexTestLocal {

using IPCTestSupport::cMutexAbsent;
using IPCTestSupport::cMutexFree;
using IPCTestSupport::cMutexHeld;
using IPCTestSupport::ProbeMutex;
using IPCTestSupport::RecordingReporter;
using IPCTestSupport::ThrownID;
using IPCTestSupport::Versions;

class IPMutexTest : public IPCTestSupport::FrameworkSuite {
protected:
    void SetUp() override { ASSERT_FALSE(PSystem::GetOSCode() >= 3003 && PSystem::GetOSCode() <= 3008); }
};

TEST_F(IPMutexTest, NamedLockerHoldsTheGlobalMutexForItsScope)
{
    {
        GIPMutexLocker lock("Job1");
        EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvMtxJob1"));
        EXPECT_EQ(cMutexAbsent, ProbeMutex("OrvMtxJob1"));
    }
    // The locker's own mutex is closed with it: no process holds the name.
    EXPECT_EQ(cMutexAbsent, ProbeMutex("Global\\OrvMtxJob1"));
}

TEST_F(IPMutexTest, LockerOfACallersMutexSetsAndClearsItsHeldFlag)
{
    GIPMutex mutex(GIPPrefix::cMutex, "Job2");
    EXPECT_FALSE(mutex.IsHeld());
    {
        GIPMutexLocker lock(mutex);
        EXPECT_TRUE(mutex.IsHeld());
        EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvMtxJob2"));
    }
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvMtxJob2"));
}

TEST_F(IPMutexTest, PrefixKindsNameDifferentMutexes)
{
    GIPMutex lock(GIPPrefix::cSharedLock, "Table");
    GIPMutex other(GIPPrefix::cDefault, "Table");
    GIPMutexLocker held(lock);
    EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvShLTable"));
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvDefTable"));
}

// A thread that owns the mutex takes it again at once, through the same or
// another object of the name, and releases it as often.
TEST_F(IPMutexTest, MutexIsRecursivePerThread)
{
    GIPMutex first(GIPPrefix::cMutex, "Recursive");
    GIPMutex second(GIPPrefix::cMutex, "Recursive");
    {
        GIPMutexLocker outer(first);
        {
            GIPMutexLocker inner(first);
            GIPMutexLocker byName("Recursive");
            GIPMutexLocker other(second);
        }
        EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvMtxRecursive"));
    }
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvMtxRecursive"));
}

// Argument: a name. Tries the named lock for a second; exit 0 when it got it,
// 1 when not.
G_TEST_CHILD(IPMutexTryLock)
{
    IPCTestSupport::ChildFramework framework;
    GIPMutex mutex(GIPPrefix::cMutex, inArguments.at(0).c_str());
    if (!mutex.TryToLock(1))
        return 1;
    mutex.Unlock();
    return 0;
}

TEST_F(IPMutexTest, TryToLockFailsWhileAnotherProcessHoldsTheMutex)
{
    GIPMutex mutex(GIPPrefix::cMutex, "Try");
    {
        GIPMutexLocker lock(mutex);
        EXPECT_EQ(1, GTestSupport::RunChild("IPMutexTryLock", {"Try"}));
    }
    EXPECT_EQ(0, GTestSupport::RunChild("IPMutexTryLock", {"Try"}));
    EXPECT_TRUE(mutex.TryToLock(0));
    EXPECT_TRUE(mutex.TryToLock(-5));  // recursive: the owner gets it at once
    mutex.Unlock();
    mutex.Unlock();
}

// Argument: a name. Takes the named lock and dies holding it (exit code 7).
G_TEST_CHILD(IPMutexDieHolding)
{
    IPCTestSupport::ChildFramework framework;
    GIPMutexLocker lock(GBuffer(inArguments.at(0).c_str()));
    _exit(7);
}

TEST_F(IPMutexTest, MutexOfADeadOwnerCountsAsAcquired)
{
    GIPMutex mutex(GIPPrefix::cMutex, "Abandoned");  // keeps the mutex alive
    ASSERT_EQ(7, GTestSupport::RunChild("IPMutexDieHolding", {"Abandoned"}));
    {
        GIPMutexLocker lock(mutex);
        EXPECT_EQ(cMutexHeld, ProbeMutex("Global\\OrvMtxAbandoned"));
    }
    EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvMtxAbandoned"));

    ASSERT_EQ(7, GTestSupport::RunChild("IPMutexDieHolding", {"Abandoned"}));
    EXPECT_TRUE(mutex.TryToLock(0));
    mutex.Unlock();
}

TEST_F(IPMutexTest, ReleasingAMutexNotOwnedThrowsTheSystemText)
{
    GIPMutex mutex(GIPPrefix::cMutex, "NotOwned");
    try {
        mutex.Unlock();
        FAIL() << "no exception";
    } catch (const GCustomException& inException) {
        EXPECT_EQ(2450, inException.GetExceptionID());
        ASSERT_NE(nullptr, inException.GetCustomText());
        EXPECT_EQ(GTestSupport::AsciiOf(PWin32KernelObjectSupport::GetErrorText(ERROR_NOT_OWNER)),
                  GTestSupport::AsciiOf(*inException.GetCustomText()));
        EXPECT_NE(std::string::npos, GTestSupport::AsciiOf(*inException.GetCustomText()).find("not owned"));
    }
}

TEST_F(IPMutexTest, NameTheSystemRefusesThrowsGeneralException)
{
    const std::string tooLong(PWin32IPMutexImp::GetMaxIDSize() + 1, 'a');
    const std::string longest(PWin32IPMutexImp::GetMaxIDSize() - 6, 'a');  // with the prefix
    const struct {
        const char* fName;
        std::string fText;
        int32_t fExpected;
    } cNames[] = {{"TooLong", tooLong, 2450}, {"Longest", longest, 0}, {"Backslash", "a\\b", 2450}};
    for (const auto& row : cNames) {
        EXPECT_EQ(row.fExpected, ThrownID([&] { GIPMutex mutex(GIPPrefix::cMutex, row.fText.c_str()); })) << row.fName;
        EXPECT_EQ(row.fExpected, ThrownID([&] { GIPMutexLocker lock(GBuffer(row.fText.c_str())); })) << row.fName;
    }
    EXPECT_EQ(253, PWin32IPMutexImp::GetMaxIDSize());
}

// A mutex destroyed while held releases it; a release that fails there is
// recorded, never thrown.
TEST_F(IPMutexTest, DestroyingAHeldMutexReleasesItAndNeverThrows)
{
    std::vector<std::string> reported;
    GErrorReporter::SetInstance(new RecordingReporter(reported));
    {
        GIPMutex keeper(GIPPrefix::cMutex, "Dropped");
        {
            GIPMutex mutex(GIPPrefix::cMutex, "Dropped");
            mutex.Lock();
            mutex.SetHeld(true);
        }
        EXPECT_EQ(cMutexFree, ProbeMutex("Global\\OrvMtxDropped"));
        EXPECT_TRUE(reported.empty());
        {
            GIPMutex mutex(GIPPrefix::cMutex, "Dropped");
            mutex.SetHeld(true);  // but never locked: the release fails
        }
    }
    GErrorReporter::SetInstance(nullptr);
    ASSERT_EQ(1u, reported.size());
    EXPECT_NE(std::string::npos, reported[0].find("not owned"));
}

// The new mutex admits every local user: every user may open it and take it.
TEST_F(IPMutexTest, NewMutexIsOpenToAuthenticatedUsers)
{
    GIPMutex mutex(GIPPrefix::cMutex, "Secured");
    EXPECT_EQ(IPCTestSupport::cEveryUser, IPCTestSupport::SharingOf("Global\\OrvMtxSecured"));
}

// Takes the named lock "Job3" on the version of the case and checks which
// name the system knows. Exit code 0, or the number of the failed check.
G_TEST_CHILD(IPMutexNameOnVersion)
{
    const IPCTestSupport::WindowsVersion& version = Versions().at(std::stoul(inArguments.at(0)));
    IPCTestSupport::RunAs(version);
    IPCTestSupport::ChildFramework framework;
    if (PSystem::GetOSCode() != version.fOsCode)
        return 1;
    const bool global = version.fOsCode < 3003 || version.fOsCode > 3008;
    if (PWin32IPMutexImp::GetMaxIDSize() != (global ? 253 : 260))
        return 2;
    GIPMutexLocker lock("Job3");
    HANDLE withGlobal = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Global\\OrvMtxJob3");
    HANDLE without = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "OrvMtxJob3");
    const bool ok = (withGlobal != nullptr) == global && (without != nullptr) == !global;
    if (withGlobal)
        CloseHandle(withGlobal);
    if (without)
        CloseHandle(without);
    return ok ? 0 : 3;
}

class IPMutexVersionTest : public testing::TestWithParam<size_t> {};

TEST_P(IPMutexVersionTest, GlobalPrefixIsDroppedOnTheVersions5)
{
    EXPECT_EQ(0, GTestSupport::RunChild("IPMutexNameOnVersion", {std::to_string(GetParam())}))
        << "1 OS code, 2 longest name, 3 mutex name";
}

INSTANTIATE_TEST_SUITE_P(Versions, IPMutexVersionTest, testing::Range<size_t>(0, Versions().size()),
                         IPCTestSupport::VersionName);

}  // namespace IPMutexTestLocal
}  // namespace
