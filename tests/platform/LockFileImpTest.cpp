// PWinLockFileImp: shared and exclusive locks between objects of one process
// and between processes, a held lock taken neither twice nor converted, the
// lock file's life, busy locks against errors, and a holder that dies.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinLockFileImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace LockFileImpTestLocal {

using namespace FileSystemTestSupport;

const int32_t cNone = GLockFileImp::cNoLock;
const int32_t cShared = GLockFileImp::cSharedLock;
const int32_t cExclusive = GLockFileImp::cExclusiveLock;

// Takes the lock of the type on the lock file, announces it with the ready
// marker and holds it until the release marker appears; then unlocks. Exit
// codes: 0 done, 10 the lock was busy, 11 an exception, 12 no release came.
// Arguments: lock file (portable), type, ready marker, release marker
// (Windows paths).
G_TEST_CHILD(LockFileImpHold)
{
    GBasicFrameworkCoreLayer framework;
    try {
        PWinLockFileImp lock(GPathName(inArguments[0].c_str()));
        if (!lock.Lock(std::stoi(inArguments[1])))
            return 10;
        MakeFile(PathOf(Win32Shim::ToUtf16(inArguments[2])));
        const GPathName release = PathOf(Win32Shim::ToUtf16(inArguments[3]));
        if (!WaitUntilExists(release))
            return 12;
        lock.UnLock();
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

// Another process holding a lock for the life of the object, until Release
// lets it unlock and end or Kill ends it with the lock still held.
class HeldByProcess : public GTestSupport::HeldByChildProcess {
public:
    HeldByProcess(const GPathName& inLockFile, int32_t inType, const GPathName& inScratchFolder)
        : HeldByChildProcess("LockFileImpHold", {TextOf(inLockFile), std::to_string(inType)}, inScratchFolder)
    {
    }
};

// Whether a fresh object gets the lock of the type (and gives it back).
bool CanLock(const GPathName& inLockFile, int32_t inType)
{
    PWinLockFileImp probe(inLockFile);
    if (!probe.Lock(inType))
        return false;
    probe.UnLock();
    return true;
}

class LockFileImpTest : public FileSystemTestBase {};

TEST_F(LockFileImpTest, FreshObjectHoldsNothing)
{
    const GPathName path = At("fresh.lock");
    PWinLockFileImp lock(path);
    EXPECT_TRUE(lock.IsLocked(cNone));
    EXPECT_FALSE(lock.IsLocked(cShared));
    EXPECT_FALSE(lock.IsLocked(cExclusive));
    EXPECT_EQ(lock.GetLockFileSpec(), path);
    EXPECT_FALSE(lock.UnLock());
    // Type 0 records "none": no file is opened or made for it.
    EXPECT_TRUE(lock.Lock(cNone));
    EXPECT_TRUE(lock.IsLocked(cNone));
    EXPECT_FALSE(Exists(path));
}

TEST_F(LockFileImpTest, SharedLocksCoexistAndKeepTheExclusiveLockOutUntilAllUnlock)
{
    const GPathName path = At("readers.lock");
    PWinLockFileImp first(path);
    PWinLockFileImp second(path);
    PWinLockFileImp writer(path);
    ASSERT_TRUE(first.Lock(cShared));
    ASSERT_TRUE(second.Lock(cShared));
    EXPECT_TRUE(first.IsLocked(cShared));
    EXPECT_FALSE(writer.Lock(cExclusive));
    EXPECT_TRUE(writer.IsLocked(cNone));

    EXPECT_TRUE(first.UnLock());
    EXPECT_TRUE(first.IsLocked(cNone));
    EXPECT_FALSE(writer.Lock(cExclusive));
    EXPECT_TRUE(second.UnLock());
    EXPECT_TRUE(writer.Lock(cExclusive));
    EXPECT_TRUE(writer.IsLocked(cExclusive));
}

TEST_F(LockFileImpTest, ExclusiveLockKeepsEveryOtherObjectOutWithoutErrors)
{
    const GPathName path = At("writer.lock");
    PWinLockFileImp writer(path);
    ASSERT_TRUE(writer.Lock(cExclusive));
    for (int32_t type : {cShared, cExclusive}) {
        SCOPED_TRACE(type);
        PWinLockFileImp other(path);
        EXPECT_FALSE(other.Lock(type));
        EXPECT_TRUE(other.IsLocked(cNone));
        EXPECT_FALSE(other.UnLock());
    }
    EXPECT_TRUE(writer.UnLock());
    EXPECT_TRUE(CanLock(path, cShared));
}

TEST_F(LockFileImpTest, HeldLockIsNeitherTakenTwiceNorConverted)
{
    struct Case {
        int32_t held;
        int32_t asked;
    };
    const std::vector<Case> cases = {
        {cShared, cShared}, {cShared, cExclusive}, {cShared, cNone},
        {cExclusive, cExclusive}, {cExclusive, cShared}, {cExclusive, cNone},
    };
    const GPathName path = At("held.lock");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " then " + std::to_string(c.asked));
        PWinLockFileImp lock(path);
        ASSERT_TRUE(lock.Lock(c.held));
        EXPECT_FALSE(lock.Lock(c.asked));
        EXPECT_TRUE(lock.IsLocked(c.held));
        EXPECT_TRUE(lock.UnLock());
        EXPECT_FALSE(lock.UnLock());
    }
}

TEST_F(LockFileImpTest, LockFileIsMadeByTheFirstLockAndKeptAfterUnlock)
{
    const GPathName path = At("made.lock");
    PWinLockFileImp lock(path);
    ASSERT_FALSE(Exists(path));
    ASSERT_TRUE(lock.Lock(cExclusive));
    EXPECT_TRUE(Exists(path));
    ASSERT_TRUE(lock.UnLock());
    EXPECT_TRUE(Exists(path));
    // Its content is neither read nor written.
    MakeFile(path, "content of someone else");
    ASSERT_TRUE(lock.Lock(cShared));
    ASSERT_TRUE(lock.UnLock());
    EXPECT_EQ(ContentOf(path), "content of someone else");
}

TEST_F(LockFileImpTest, DestroyingAHolderReleasesItsLock)
{
    const GPathName path = At("leaked.lock");
    {
        std::unique_ptr<GLockFileImp> leaked(new PWinLockFileImp(path));
        ASSERT_TRUE(leaked->Lock(cExclusive));
        EXPECT_FALSE(CanLock(path, cShared));
    }
    EXPECT_TRUE(CanLock(path, cExclusive));
}

TEST_F(LockFileImpTest, LockFilesThatCannotExistThrowTheLockError)
{
    MakeFile(At("file.txt"));
    struct Case {
        GPathName path;
        bool withNativePath;  // a GCustomException whose text is the native path and the reason
    };
    const std::vector<Case> cases = {
        {At("missing/x.lock"), false},        // path not found
        {At("file.txt/x.lock"), false},       // a file in the way of the folder
        {GPathName("//noserver/noshare/x.lock"), false},  // bad network path
        {At("bad|name.lock"), true},          // an invalid name: unexpected
    };
    const std::string cInvalidName = "The filename, directory name, or volume label syntax is incorrect.";
    for (const Case& c : cases) {
        SCOPED_TRACE(TextOf(c.path));
        for (int32_t type : {cShared, cExclusive}) {
            PWinLockFileImp lock(c.path);
            try {
                lock.Lock(type);
                ADD_FAILURE() << "no exception";
            } catch (const GCustomException& exception) {
                EXPECT_TRUE(c.withNativePath);
                EXPECT_EQ(exception.GetExceptionID(), GMessageIDs::cCouldNotLock);
                ASSERT_NE(exception.GetCustomText(), nullptr);
                EXPECT_EQ(GTestSupport::AsciiOf(*exception.GetCustomText()),
                          GTestSupport::AsciiOf(c.path.GetNativePathString()) + ": " + cInvalidName);
            } catch (const GException& exception) {
                EXPECT_FALSE(c.withNativePath);
                EXPECT_EQ(exception.GetExceptionID(), GMessageIDs::cCouldNotLock);
                EXPECT_EQ(GTestSupport::AsciiOf(exception.GetDescription()),
                          "Internal error. Could not lock.");
            }
            EXPECT_TRUE(lock.IsLocked(cNone));
        }
    }
}

// A lock file on a disk that is full or write-protected (a profile on a
// full or read-only volume) cannot be made: the lock error names the lock
// file and the system's reason.
TEST_F(LockFileImpTest, ALockFileTheDiskRefusesIsToldWithTheSystemsReason)
{
    struct Case {
        DWORD error;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
    };
    const GPathName path = At("refused.lock");
    for (const Case& c : cases) {
        for (int32_t type : {cShared, cExclusive}) {
            SCOPED_TRACE(std::string(c.reason) + " " + std::to_string(type));
            PWinLockFileImp lock(path);
            Win32Shim::FailCall("CreateFileW", 1, c.error);
            try {
                lock.Lock(type);
                ADD_FAILURE() << "no exception";
            } catch (const GException& exception) {
                EXPECT_EQ(exception.GetExceptionID(), GMessageIDs::cCouldNotLock);
                EXPECT_EQ(GTestSupport::AsciiOf(exception.GetDescription()),
                          GTestSupport::AsciiOf(path.GetNativePathString()) + ": " + c.reason);
            }
            EXPECT_TRUE(Win32Shim::HasFailedCall());
            Win32Shim::EndCallFaults();
            EXPECT_TRUE(lock.IsLocked(cNone));
        }
    }
}

TEST_F(LockFileImpTest, AccessDeniedCountsAsBusy)
{
    // A read-only lock file can be held for reading, never for writing.
    const GPathName readOnly = At("readonly.lock");
    MakeFile(readOnly);
    AddAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    PWinLockFileImp lock(readOnly);
    EXPECT_FALSE(lock.Lock(cExclusive));
    EXPECT_TRUE(lock.IsLocked(cNone));
    EXPECT_TRUE(lock.Lock(cShared));
    EXPECT_TRUE(lock.UnLock());

    // A folder in the lock file's place.
    const GPathName folder = At("folder.lock");
    MakeFolder(folder);
    for (int32_t type : {cShared, cExclusive}) {
        PWinLockFileImp inPlace(folder);
        EXPECT_FALSE(inPlace.Lock(type)) << type;
    }
}

// ---- Between processes ----------------------------------------------------------------

struct ProcessCase {
    const char* name;
    int32_t childType;
    bool sharedGranted;     // for this process while the child holds its lock
    bool exclusiveGranted;
};

class LockFileImpProcessTest : public LockFileImpTest, public testing::WithParamInterface<ProcessCase> {};

TEST_P(LockFileImpProcessTest, LockOfAnotherProcessRulesThisOne)
{
    const ProcessCase& c = GetParam();
    const GPathName path = At("shared.prefslock");
    HeldByProcess child(path, c.childType, fRoot);
    ASSERT_TRUE(child.IsReady());
    EXPECT_EQ(CanLock(path, cShared), c.sharedGranted);
    EXPECT_EQ(CanLock(path, cExclusive), c.exclusiveGranted);

    // Both kinds are held here at once with the child's shared lock.
    if (c.sharedGranted) {
        PWinLockFileImp mine(path);
        ASSERT_TRUE(mine.Lock(cShared));
        EXPECT_EQ(child.Release(), 0);
        EXPECT_FALSE(CanLock(path, cExclusive));  // still held here
        mine.UnLock();
    } else {
        EXPECT_EQ(child.Release(), 0);
    }
    EXPECT_TRUE(CanLock(path, cExclusive));
}

INSTANTIATE_TEST_SUITE_P(Types, LockFileImpProcessTest,
                         testing::Values(ProcessCase{"Shared", cShared, true, false},
                                         ProcessCase{"Exclusive", cExclusive, false, false}),
                         [](const testing::TestParamInfo<ProcessCase>& inInfo) { return inInfo.param.name; });

TEST_F(LockFileImpTest, LockOfAProcessThatDiesIsReleased)
{
    const GPathName path = At("dies.lock");
    for (int32_t type : {cShared, cExclusive}) {
        SCOPED_TRACE(type);
        MakeFolder(At(("scratch" + std::to_string(type)).c_str()));
        HeldByProcess child(path, type, At(("scratch" + std::to_string(type)).c_str()));
        ASSERT_TRUE(child.IsReady());
        EXPECT_FALSE(CanLock(path, cExclusive));
        EXPECT_EQ(child.Kill(), 128 + SIGKILL);
        EXPECT_TRUE(CanLock(path, cExclusive));
    }
}

}  // namespace LockFileImpTestLocal
}  // namespace
