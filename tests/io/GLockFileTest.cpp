// GLockFile and GLockByFile: the shared type also true while holding the
// exclusive one, copies, removing the lock file, scope locks that wait for
// another process, a bounded wait, and a holder that dies.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>

#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GLockByFile.h"
#include "io/GLockFile.h"
#include "platform/GPathName.h"
#include "tests/io/GLockFileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PauseRecorder.h"

namespace {
namespace GLockFileTestLocal {

using namespace GLockFileTestSupport;  // the fixture, files, exceptions, another holder

// Takes the lock with GLockByFile (waiting), announces it with the ready
// marker and holds it until the release marker appears.
// Arguments: lock file (portable), type, ready marker, release marker
// (Windows paths).
G_TEST_CHILD(GLockFileHold)
{
    GBasicFrameworkCoreLayer framework;
    try {
        GLockByFile lock(GPathName(inArguments[0].c_str()), static_cast<GLockFile::LockType>(std::stoi(inArguments[1])),
                         true);
        WriteBytes(PathOfApi(inArguments[2]), "");
        if (!WaitUntilExists(PathOfApi(inArguments[3])))
            return 12;
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

// Whether a fresh lock of the type is granted at once (and given back).
bool CanLock(const GPathName& inLockFile, GLockFile::LockType inType)
{
    GLockFile probe(inLockFile);
    if (!probe.Lock(inType))
        return false;
    probe.UnLock();
    return true;
}

class GLockFileTest : public GLockFileTestBase {};

// ---- GLockFile ----------------------------------------------------------------------------

TEST_F(GLockFileTest, AskedForTheSharedTypeAHolderOfTheExclusiveOneSaysYes)
{
    struct Case {
        GLockFile::LockType held;
        bool none, shared, exclusive;  // IsLocked of each type
    };
    const std::vector<Case> cases = {
        {GLockFile::cNoLock, true, false, false},
        {GLockFile::cSharedLock, false, true, false},
        {GLockFile::cExclusiveLock, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        GLockFile lock(At("types.lock"));
        ASSERT_TRUE(lock.Lock(c.held));
        EXPECT_EQ(lock.IsLocked(GLockFile::cNoLock), c.none);
        EXPECT_EQ(lock.IsLocked(GLockFile::cSharedLock), c.shared);
        EXPECT_EQ(lock.IsLocked(GLockFile::cExclusiveLock), c.exclusive);
        EXPECT_EQ(lock.UnLock(), c.held != GLockFile::cNoLock);
        EXPECT_TRUE(lock.IsLocked(GLockFile::cNoLock));
    }
}

TEST_F(GLockFileTest, CopyIsANewLockOnTheSameFile)
{
    const GPathName path = At("copied.lock");
    GLockFile original(path);
    ASSERT_TRUE(original.Lock(GLockFile::cExclusiveLock));
    GLockFile copy(original);
    EXPECT_EQ(copy.GetLockFileSpec(), path);
    EXPECT_TRUE(copy.IsLocked(GLockFile::cNoLock));
    EXPECT_FALSE(copy.Lock(GLockFile::cSharedLock));  // the original holds it
    EXPECT_TRUE(original.UnLock());
    EXPECT_TRUE(copy.Lock(GLockFile::cSharedLock));
}

TEST_F(GLockFileTest, DestroyingAHolderReleasesTheLock)
{
    const GPathName path = At("leaked.lock");
    {
        GLockFile leaked(path);
        ASSERT_TRUE(leaked.Lock(GLockFile::cExclusiveLock));
    }
    EXPECT_TRUE(CanLock(path, GLockFile::cExclusiveLock));
}

TEST_F(GLockFileTest, DeleteFileWhileHoldingThrowsAndKeepsTheFile)
{
    for (GLockFile::LockType type : {GLockFile::cSharedLock, GLockFile::cExclusiveLock}) {
        SCOPED_TRACE(type);
        const GPathName path = At("held.lock");
        GLockFile lock(path);
        ASSERT_TRUE(lock.Lock(type));
        EXPECT_EQ(ThrownID([&] { lock.DeleteFile(); }), GMessageIDs::cLockFileInUse);
        EXPECT_TRUE(Exists(path));
        EXPECT_TRUE(lock.IsLocked(type));
        lock.UnLock();
    }
}

TEST_F(GLockFileTest, DeleteFileRemovesTheFileUnlessAnotherHolderHasIt)
{
    const GPathName path = At("removed.lock");
    GLockFile lock(path);
    ASSERT_TRUE(lock.Lock(GLockFile::cSharedLock));
    lock.UnLock();
    ASSERT_TRUE(Exists(path));

    // Another holder keeps the file: the failure to remove it is ignored.
    GLockFile other(path);
    ASSERT_TRUE(other.Lock(GLockFile::cSharedLock));
    EXPECT_EQ(ThrownID([&] { lock.DeleteFile(); }), 0);
    EXPECT_TRUE(Exists(path));
    other.UnLock();

    EXPECT_EQ(ThrownID([&] { lock.DeleteFile(); }), 0);
    EXPECT_FALSE(Exists(path));
    // Nothing to remove is no error either.
    EXPECT_EQ(ThrownID([&] { lock.DeleteFile(); }), 0);
}

// ---- GLockByFile ---------------------------------------------------------------------------

TEST_F(GLockFileTest, ScopeLockOfTypeNoneIsHeldAtOnce)
{
    const GPathName path = At("none.lock");
    GLockByFile lock(path, GLockFile::cNoLock, false);
    EXPECT_TRUE(lock.HasLock());
    EXPECT_FALSE(Exists(path));
    lock.ReleaseLock();
    EXPECT_FALSE(lock.HasLock());
}

TEST_F(GLockFileTest, ScopeLockHoldsForItsScopeOrUntilReleased)
{
    const GPathName path = At("scope.lock");
    {
        GLockByFile lock(path, GLockFile::cExclusiveLock, false);
        EXPECT_TRUE(lock.HasLock());
        EXPECT_FALSE(CanLock(path, GLockFile::cSharedLock));
    }
    EXPECT_TRUE(CanLock(path, GLockFile::cExclusiveLock));

    GLockByFile lock(path, GLockFile::cSharedLock, false);
    ASSERT_TRUE(lock.HasLock());
    EXPECT_FALSE(CanLock(path, GLockFile::cExclusiveLock));
    lock.ReleaseLock();
    EXPECT_FALSE(lock.HasLock());
    EXPECT_TRUE(CanLock(path, GLockFile::cExclusiveLock));
}

TEST_F(GLockFileTest, ScopeLockNotWaitingReportsABusyLock)
{
    const GPathName path = At("busy.lock");
    GLockFile holder(path);
    ASSERT_TRUE(holder.Lock(GLockFile::cExclusiveLock));
    GLockByFile lock(path, GLockFile::cSharedLock, false);
    EXPECT_FALSE(lock.HasLock());
    lock.ReleaseLock();  // nothing to release
    EXPECT_TRUE(holder.IsLocked(GLockFile::cExclusiveLock));
}

TEST_F(GLockFileTest, CopyOfAScopeLockDoesNotReleaseTheOriginalsLock)
{
    const GPathName path = At("copy.lock");
    GLockByFile original(path, GLockFile::cExclusiveLock, false);
    ASSERT_TRUE(original.HasLock());
    {
        GLockByFile copy(original);
        EXPECT_TRUE(copy.HasLock());
    }
    EXPECT_FALSE(CanLock(path, GLockFile::cSharedLock));
    original.ReleaseLock();
    EXPECT_TRUE(CanLock(path, GLockFile::cSharedLock));
}

// What a waiting scope lock throws: "busy" when the wait ran out, "error"
// for any other failure with 40092, "none" otherwise.
template <class Call>
std::string LockEndOf(Call inCall)
{
    try {
        inCall();
    } catch (const GLockBusyException&) {
        return "busy";
    } catch (const GException& exception) {
        return exception.GetExceptionID() == GMessageIDs::cCouldNotLock ? "error" : "other";
    }
    return "none";
}

// A lock file that cannot be had at all is not told as a busy lock.
TEST_F(GLockFileTest, LockErrorsPassOutAtOnceEvenWhenWaiting)
{
    MaxWaitScope longWait(600000);
    EXPECT_EQ("error", LockEndOf([&] { GLockByFile lock(At("missing/x.lock"), GLockFile::cSharedLock, true); }));
}

TEST_F(GLockFileTest, WaitingScopeLockGetsTheLockWhenAnotherProcessReleasesIt)
{
    const GPathName path = At("released.lock");
    HeldByProcess child(path, GLockFile::cExclusiveLock, fRoot);
    ASSERT_TRUE(child.IsReady());
    ASSERT_FALSE(CanLock(path, GLockFile::cSharedLock));

    // The holder lets go during the lock's first retry pause.
    int exitCode = -1;
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        if (exitCode == -1)
            exitCode = child.Release();
    };
    GLockByFile lock(path, GLockFile::cSharedLock, true);
    EXPECT_TRUE(lock.HasLock());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(pauses.Pauses().size(), 1u);
}

TEST_F(GLockFileTest, WaitingScopeLockGetsTheLockOfAHolderThatDies)
{
    const GPathName path = At("dies.lock");
    HeldByProcess child(path, GLockFile::cExclusiveLock, fRoot);
    ASSERT_TRUE(child.IsReady());

    // The holder dies during the lock's first retry pause.
    int exitCode = -1;
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        if (exitCode == -1)
            exitCode = child.Kill();
    };
    GLockByFile lock(path, GLockFile::cExclusiveLock, true);
    EXPECT_TRUE(lock.HasLock());
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_EQ(pauses.Pauses().size(), 1u);
}

TEST_F(GLockFileTest, WaitForALockThatNeverComesEndsWithTheLockError)
{
    MaxWaitScope shortWait(450);

    // A holder in another process that does not let go.
    // Each gives up after the pauses that add up to the longest wait (three
    // of 150 ms for 450 ms), taken here without living through them.
    const auto expectGivesUp = [](const GPathName& inPath) {
        GTestSupport::PauseRecorder pauses;
        EXPECT_EQ("busy", LockEndOf([&] { GLockByFile lock(inPath, GLockFile::cExclusiveLock, true); }));
        EXPECT_EQ(std::vector<int32_t>(3, GLockByFile::cRetryMilliseconds), pauses.Pauses());
    };
    const GPathName held = At("held.lock");
    HeldByProcess child(held, GLockFile::cSharedLock, fRoot);
    ASSERT_TRUE(child.IsReady());
    expectGivesUp(held);
    EXPECT_EQ(child.Release(), 0);

    // A lock file that can never be opened for writing.
    const GPathName readOnly = At("readonly.lock");
    WriteBytes(readOnly, "");
    SetReadOnly(readOnly, true);
    expectGivesUp(readOnly);
    GLockByFile reader(readOnly, GLockFile::cSharedLock, true);
    EXPECT_TRUE(reader.HasLock());
}

TEST_F(GLockFileTest, LongestWaitFallsBackToTheDefault)
{
    MaxWaitScope scope(1000);
    EXPECT_EQ(GLockByFile::GetMaxWait(), 1000);
    GLockByFile::SetMaxWait(0);
    EXPECT_EQ(GLockByFile::GetMaxWait(), GLockByFile::cDefaultMaxWaitMilliseconds);
}

}  // namespace GLockFileTestLocal
}  // namespace
