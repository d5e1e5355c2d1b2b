// PWinLockFileImp: shared and exclusive locks between objects of one process
// and between processes, a held lock taken neither twice nor converted, the
// lock file's life, busy locks against errors (denied access judged by what
// stands at the name), and a holder that dies.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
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

// Denied access is judged by what stands at the lock file's name: a file or
// folder there (read-only for a writer, a folder in the file's place) or a
// free name the folder will not take is refused for good, with the lock file
// and the system's reason; only a name whose attributes cannot be read
// either (a file marked for deletion) is busy, and a file gone since the
// refusal is made by a second open.
struct DeniedCase {
    const char* name;
    int32_t type;
    bool readOnlyFile;    // the lock file exists, read-only
    bool folderInPlace;   // a folder stands at the lock file's name
    const char* failing;  // the function whose first call fails with ERROR_ACCESS_DENIED, or null
    const char* end;      // "refused", "busy" or "granted"
};

std::ostream& operator<<(std::ostream& ioStream, const DeniedCase& inCase)
{
    return ioStream << inCase.name;
}

class LockFileImpDeniedTest : public LockFileImpTest, public testing::WithParamInterface<DeniedCase> {};

TEST_P(LockFileImpDeniedTest, DeniedAccessIsBusyOnlyWhileTheFileGoes)
{
    const DeniedCase& c = GetParam();
    const GPathName path = At("denied.lock");
    if (c.readOnlyFile) {
        MakeFile(path);
        AddAttributes(path, FILE_ATTRIBUTE_READONLY);
    }
    if (c.folderInPlace)
        MakeFolder(path);
    PWinLockFileImp lock(path);
    if (c.failing)
        Win32Shim::FailCall(c.failing, 1, ERROR_ACCESS_DENIED);
    std::string end;
    try {
        end = lock.Lock(c.type) ? "granted" : "busy";
    } catch (const GCustomException& exception) {
        end = "refused";
        EXPECT_EQ(exception.GetExceptionID(), GMessageIDs::cCouldNotLock);
        EXPECT_EQ(GTestSupport::AsciiOf(exception.GetDescription()),
                  GTestSupport::AsciiOf(path.GetNativePathString()) + ": Access is denied.");
    } catch (const GException& exception) {
        end = "another exception: " + GTestSupport::AsciiOf(exception.GetDescription());
    }
    if (c.failing) {
        EXPECT_TRUE(Win32Shim::HasFailedCall());
        Win32Shim::EndCallFaults();
    }
    EXPECT_EQ(c.end, end);
    EXPECT_EQ(lock.IsLocked(c.type), end == "granted");
    EXPECT_EQ(lock.IsLocked(cNone), end != "granted");
    EXPECT_EQ(lock.UnLock(), end == "granted");
}

INSTANTIATE_TEST_SUITE_P(
    Names, LockFileImpDeniedTest,
    testing::Values(DeniedCase{"ReadOnlyForWriting", cExclusive, true, false, nullptr, "refused"},
                    DeniedCase{"FolderInPlaceForReading", cShared, false, true, nullptr, "refused"},
                    DeniedCase{"FolderInPlaceForWriting", cExclusive, false, true, nullptr, "refused"},
                    // A lock file gone between the refusal and the look at its
                    // name: the second open makes it.
                    DeniedCase{"GoneSinceTheRefusal", cExclusive, false, false, "CreateFileW", "granted"},
                    // Guards: a name whose attributes cannot be read either, as
                    // of a file marked for deletion, is busy; a read-only lock
                    // file serves readers.
                    DeniedCase{"AttributesDeniedToo", cExclusive, true, false, "GetFileAttributesW", "busy"},
                    DeniedCase{"ReadOnlyForReading", cShared, true, false, nullptr, "granted"}),
    [](const testing::TestParamInfo<DeniedCase>& inInfo) { return inInfo.param.name; });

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
