// GLockFile and GLockByFile: the shared type also true while holding the
// exclusive one, copies, removing the lock file, scope locks that wait for
// another process, a bounded wait only for a busy lock (a lock file the
// system refuses ends the wait at once), and a holder that dies.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GLockByFile.h"
#include "io/GLockFile.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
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

// ---- A waiting scope lock on a lock file that is busy or refused ----------------------------

// How a waiting scope lock ends.
enum class LockEnd {
    cRefused,  // at once, before any pause: 40092 naming the lock file and "Access is denied."
    cBusy,     // after the pauses of the whole wait: GLockBusyException
    cGranted   // at once
};

struct WaitCase {
    const char* name;
    GLockFile::LockType type;
    // Makes what stands at the lock file's place below the folder; gives the
    // lock file.
    GPathName (*make)(const GPathName& inFolder);
    bool heldByAnotherProcess;  // another process holds the exclusive lock meanwhile
    LockEnd end;
};

std::ostream& operator<<(std::ostream& ioStream, const WaitCase& inCase)
{
    return ioStream << inCase.name;
}

GPathName FreeName(const GPathName& inFolder)
{
    return inFolder / GPathName("a.lock");
}

GPathName ReadOnlyFile(const GPathName& inFolder)
{
    const GPathName path = FreeName(inFolder);
    WriteBytes(path, "");
    SetReadOnly(path, true);
    return path;
}

// A lock file of another user, with the rights the current user has on it.
template <bool inRead, bool inWrite>
GPathName FileWithRights(const GPathName& inFolder)
{
    const GPathName path = FreeName(inFolder);
    WriteBytes(path, "");
    GFileSystem::SetPermissions(path, PWin32FileSystemImp::cUserCurrent, inRead, inWrite, false);
    return path;
}

// A folder in which the current user may read and enter but make nothing.
GPathName InFolderTakingNoNewFile(const GPathName& inFolder)
{
    const GPathName folder = inFolder / GPathName("closed");
    MakeFolder(folder);
    GFileSystem::SetPermissions(folder, PWin32FileSystemImp::cUserCurrent, true, false, true);
    return FreeName(folder);
}

GPathName FolderInItsPlace(const GPathName& inFolder)
{
    const GPathName path = FreeName(inFolder);
    MakeFolder(path);
    return path;
}

// The refusals are made through the system's own rules (the read-only
// attribute, access lists, the kind of the object), which bind root as
// every other user.
const WaitCase cWaitCases[] = {
    {"ReadOnlyLockFileForWriting", GLockFile::cExclusiveLock, ReadOnlyFile, false, LockEnd::cRefused},
    {"LockFileThisUserMayNotWrite", GLockFile::cExclusiveLock, FileWithRights<true, false>, false, LockEnd::cRefused},
    {"LockFileThisUserMayNotRead", GLockFile::cSharedLock, FileWithRights<false, true>, false, LockEnd::cRefused},
    {"FolderTakingNoNewFileForWriting", GLockFile::cExclusiveLock, InFolderTakingNoNewFile, false, LockEnd::cRefused},
    {"FolderTakingNoNewFileForReading", GLockFile::cSharedLock, InFolderTakingNoNewFile, false, LockEnd::cRefused},
    {"FolderInTheLockFilesPlace", GLockFile::cSharedLock, FolderInItsPlace, false, LockEnd::cRefused},
    // Guards: a holder in another process that does not let go keeps the
    // lock busy for the whole wait, and a read-only lock file serves readers.
    {"HeldByAnotherProcess", GLockFile::cSharedLock, FreeName, true, LockEnd::cBusy},
    {"ReadOnlyLockFileForReading", GLockFile::cSharedLock, ReadOnlyFile, false, LockEnd::cGranted},
};

class GLockFileWaitTest : public GLockFileTest, public testing::WithParamInterface<WaitCase> {};

// A lock file the system refuses for good is no busy lock: the waiting lock
// ends before its first pause, with the lock file and the system's reason;
// only a lock another holder keeps is waited for, to the wait's bound (the
// default of 30 s, its pauses taken here without living through them).
TEST_P(GLockFileWaitTest, AWaitingLockWaitsOnlyForABusyLock)
{
    const WaitCase& c = GetParam();
    const GPathName path = c.make(fRoot);
    std::unique_ptr<HeldByProcess> holder;
    if (c.heldByAnotherProcess) {
        holder.reset(new HeldByProcess(path, GLockFile::cExclusiveLock, fRoot));
        ASSERT_TRUE(holder->IsReady());
    }
    ASSERT_EQ(GLockByFile::GetMaxWait(), GLockByFile::cDefaultMaxWaitMilliseconds);
    GTestSupport::PauseRecorder pauses;
    std::string told;
    bool busy = false;
    bool granted = false;
    try {
        GLockByFile lock(path, c.type, true);
        granted = lock.HasLock();
    } catch (const GLockBusyException&) {
        busy = true;
    } catch (const GCustomException& exception) {
        EXPECT_EQ(exception.GetExceptionID(), GMessageIDs::cCouldNotLock);
        told = GTestSupport::AsciiOf(exception.GetFullDescription());
    } catch (const GException& exception) {
        told = "another exception: " + GTestSupport::AsciiOf(exception.GetFullDescription());
    }
    switch (c.end) {
    case LockEnd::cRefused:
        EXPECT_EQ(GTestSupport::AsciiOf(path.GetNativePathString()) + ": Access is denied.", told);
        EXPECT_EQ(std::vector<int32_t>(), pauses.Pauses());
        break;
    case LockEnd::cBusy:
        EXPECT_TRUE(busy);
        EXPECT_EQ(std::vector<int32_t>(GLockByFile::cDefaultMaxWaitMilliseconds / GLockByFile::cRetryMilliseconds,
                                       GLockByFile::cRetryMilliseconds),
                  pauses.Pauses());
        break;
    case LockEnd::cGranted:
        EXPECT_TRUE(granted);
        EXPECT_EQ(std::vector<int32_t>(), pauses.Pauses());
        break;
    }
    if (holder) {
        EXPECT_EQ(holder->Release(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(LockFiles, GLockFileWaitTest, testing::ValuesIn(cWaitCases),
                         [](const testing::TestParamInfo<WaitCase>& inInfo) { return inInfo.param.name; });

TEST_F(GLockFileTest, LongestWaitFallsBackToTheDefault)
{
    MaxWaitScope scope(1000);
    EXPECT_EQ(GLockByFile::GetMaxWait(), 1000);
    GLockByFile::SetMaxWait(0);
    EXPECT_EQ(GLockByFile::GetMaxWait(), GLockByFile::cDefaultMaxWaitMilliseconds);
}

}  // namespace GLockFileTestLocal
}  // namespace
