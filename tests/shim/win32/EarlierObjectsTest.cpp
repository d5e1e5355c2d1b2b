// Named objects of two versions of the layer in one root: a program built on
// an earlier version (played by a child whose layer keeps and seeks its
// objects only where that version did, in the object store itself) beside
// this version's. This version uses the earlier program's live objects, both
// ways (data written by either is read by the other, a mutex held by either
// keeps the other out); a process that uses one makes its new objects where
// the earlier program seeks them; and where the two made an object of one
// name each, which they cannot share, this version's call is refused with the
// earlier program named, until that program lets go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KernelTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"

namespace EarlierObjectsTests {

namespace {

using namespace KernelTestSupport;

const DWORD cSize = 4096;
const uint32_t cEarlierValue = 0x1234, cLaterValue = 0x5678;

// The object's file where the earlier version keeps it: its name's file in
// the store itself.
std::string EarlierFile(const std::string& inName)
{
    const std::string own = Win32Shim::KernelObjectFile(Wide(inName));
    return Win32Shim::KernelObjectStore() + own.substr(own.rfind('/'));
}

void PlayEarlierProgram()
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.EarlierObjectLayout = true;
    Win32Shim::SetSettings(settings);
}

// A mapping or mutex of the name (inKind "mapping" or "mutex"), made or
// opened; a mutex made here is taken at once.
struct Object {
    Object(const std::string& inKind, const std::string& inName, bool inMake)
        : fMapping(inKind == "mapping"),
          fHandle(fMapping ? (inMake ? CreatePagingMapping(inName, cSize)
                                     : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Wide(inName).c_str()))
                           : (inMake ? CreateMutexW(nullptr, TRUE, Wide(inName).c_str())
                                     : OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inName).c_str()))),
          fError(GetLastError()),
          fView(fMapping && fHandle ? MapViewOfFile(fHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr)
    {}
    bool Had() const { return fHandle && (!fMapping || fView.fBase); }

    const bool fMapping;
    const OwnedHandle fHandle;
    const DWORD fError;
    MappedView fView;
};

// The earlier program (arguments: kind, name, then the files it makes once
// it holds the object, waits for before it lets go of a mutex, makes once it
// let go, and waits for before it ends, and "written" when this version
// writes into a mapping): makes the object (a mapping holding cEarlierValue,
// a mutex it takes) and holds it. 0 when a mapping written holds cLaterValue
// at the end; 11: not made, 12: a file never came, 13: the mapping does not
// hold what the other process wrote, 14: not released.
G_TEST_CHILD(EarlierProgramHoldsObject)
{
    PlayEarlierProgram();
    Object object(inArguments.at(0), inArguments.at(1), true);
    if (!object.Had() || object.fError == ERROR_ALREADY_EXISTS)
        return 11;
    if (object.fMapping)
        object.fView.Write(0, cEarlierValue);
    Touch(inArguments.at(2));
    if (!WaitForFile(inArguments.at(3)))
        return 12;
    if (!object.fMapping && !ReleaseMutex(object.fHandle))
        return 14;
    Touch(inArguments.at(4));
    if (!WaitForFile(inArguments.at(5)))
        return 12;
    return inArguments.at(6) == "written" && object.fView.Read(0) != cLaterValue ? 13 : 0;
}

// The earlier program opens the mapping of the name (argument): 0 when it
// holds cLaterValue, 11: not found, 13: another value.
G_TEST_CHILD(EarlierProgramReadsMapping)
{
    PlayEarlierProgram();
    const Object object("mapping", inArguments.at(0), false);
    if (!object.Had())
        return 11;
    return object.fView.Read(0) == cLaterValue ? 0 : 13;
}

// The earlier program's object, held by a child, with its signal files.
class EarlierProgram {
public:
    EarlierProgram(const std::string& inKind, const std::string& inName, bool inWritten = false)
        : fHeld(SignalPath(UniqueName("held"))), fRelease(SignalPath(UniqueName("release"))),
          fReleased(SignalPath(UniqueName("released"))), fEnd(SignalPath(UniqueName("end"))),
          fChild(GTestSupport::StartChild("EarlierProgramHoldsObject", {inKind, inName, fHeld, fRelease, fReleased,
                                                                        fEnd, inWritten ? "written" : "-"})),
          fScope({fChild})
    {}
    bool Holds() const { return ReadyOrEnded(fHeld, fChild); }
    bool Release() const
    {
        Touch(fRelease);
        return ReadyOrEnded(fReleased, fChild);
    }
    int End() const
    {
        Touch(fRelease);
        Touch(fEnd);
        return GTestSupport::WaitChild(fChild);
    }
    pid_t Process() const { return fChild; }

private:
    const std::string fHeld, fRelease, fReleased, fEnd;
    const pid_t fChild;
    const GTestSupport::ChildScope fScope;
};

class EarlierObjectTest : public testing::TestWithParam<const char*> {};

TEST_P(EarlierObjectTest, IsUsedByThisVersionBothWays)
{
    const std::string kind = GetParam(), name = UniqueName("Local\\Earlier");
    const EarlierProgram earlier(kind, name, kind == "mapping");
    ASSERT_TRUE(earlier.Holds()) << earlier.End();
    EXPECT_TRUE(Exists(EarlierFile(name))) << "not where the earlier version keeps it";

    Object object(kind, name, true);
    ASSERT_TRUE(object.Had()) << object.fError;
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), object.fError);
    EXPECT_FALSE(Exists(Win32Shim::KernelObjectFile(Wide(name)))) << "a second object in the user's folder";
    if (object.fMapping) {
        EXPECT_EQ(cEarlierValue, object.fView.Read(0));
        object.fView.Write(0, cLaterValue);
    } else {
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(object.fHandle, 0));
        ASSERT_TRUE(earlier.Release());
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(object.fHandle, 0));
        EXPECT_TRUE(ReleaseMutex(object.fHandle));
    }
    EXPECT_EQ(0, earlier.End()) << "13: the earlier program does not read what this version wrote";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EarlierObjectTest, testing::Values("mapping", "mutex"),
                         [](const testing::TestParamInfo<const char*>& inInfo) { return inInfo.param; });

// A process that uses an earlier program's object makes its new objects
// where that program seeks them; once it uses none, in the user's folder.
TEST(EarlierObjects, TheNewObjectsOfAProcessThatUsesOneAreWhereTheEarlierProgramSeeksThem)
{
    const std::string used = UniqueName("Local\\Used"), made = UniqueName("Local\\Made");
    {
        const EarlierProgram earlier("mapping", used);
        ASSERT_TRUE(earlier.Holds()) << earlier.End();
        const Object object("mapping", used, false);
        ASSERT_TRUE(object.Had()) << object.fError;
        Object mapping("mapping", made, true);
        ASSERT_TRUE(mapping.Had()) << mapping.fError;
        mapping.fView.Write(0, cLaterValue);
        EXPECT_EQ(0, GTestSupport::RunChild("EarlierProgramReadsMapping", {made}))
            << "11: the earlier program did not find it";
        EXPECT_EQ(0, earlier.End());
    }
    const Object mapping("mapping", made, true);
    ASSERT_TRUE(mapping.Had()) << mapping.fError;
    EXPECT_TRUE(Exists(Win32Shim::KernelObjectFile(Wide(made))));
}

// This version's object of a name, and an earlier program's made under it
// afterwards: the two cannot meet, and this version's calls on the name
// (also of a process that holds the object already) are refused with the
// earlier program named, until it lets go.
TEST(EarlierObjects, BesideOneOfThisVersionIsToldWithTheEarlierProgram)
{
    const std::string name = UniqueName("Local\\Beside");
    const Object object("mapping", name, true);
    ASSERT_TRUE(object.Had()) << object.fError;
    const EarlierProgram earlier("mapping", name);
    ASSERT_TRUE(earlier.Holds()) << earlier.End();

    for (const bool make : {false, true}) {
        const Object again("mapping", name, make);
        EXPECT_FALSE(again.fHandle.Get()) << make;
        ASSERT_EQ(static_cast<DWORD>(ERROR_EXCL_SEM_ALREADY_OWNED), again.fError) << make;
    }
    const std::string text = SystemText(ERROR_EXCL_SEM_ALREADY_OWNED);
    const std::string program = std::filesystem::path(SelfPath()).filename().string();
    EXPECT_NE(text.find("A program of yours, " + program + " (process " +
                                     std::to_string(earlier.Process()) + "), holds " + EarlierFile(name) + ","),
              std::string::npos)
        << text;
    EXPECT_NE(std::string(text).find("earlier version"), std::string::npos) << text;

    EXPECT_EQ(0, earlier.End());
    const Object again("mapping", name, false);
    EXPECT_TRUE(again.Had()) << again.fError;
}

// A live mapping of the user's own, linked into the store under the name of
// another object where the earlier version keeps it (as anyone who may write
// the mapping may link it), is no object of that name.
TEST(EarlierObjects, AnObjectOfTheUsersLinkedThereUnderAnotherNameIsNoObjectOfThatName)
{
    const std::string name = UniqueName("Local\\Linked"), other = UniqueName("Local\\Other");
    const Object object("mapping", name, true);
    ASSERT_TRUE(object.Had()) << object.fError;
    ASSERT_EQ(0, link(Win32Shim::KernelObjectFile(Wide(name)).c_str(), EarlierFile(other).c_str()));
    const Object linked("mapping", other, false);
    EXPECT_FALSE(linked.fHandle.Get());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), linked.fError);
    unlink(EarlierFile(other).c_str());
}

// A process of this version makes a mapping of the name (argument): 0 once
// made, 11 otherwise.
G_TEST_CHILD(MakesMapping)
{
    const Object object("mapping", inArguments.at(0), true);
    return object.Had() ? 0 : 11;
}

// What a killed process left where the earlier version keeps objects (a
// file of the user's that nobody holds) goes at the first object of the
// user's next process, as what it left in the user's folder does; a file
// that a process holds stays.
TEST(EarlierObjects, TheFilesThatTheUsersEndedProcessesLeftThereGoAtItsNextProcess)
{
    const std::string left = EarlierFile(UniqueName("Local\\Left")), held = EarlierFile(UniqueName("Local\\Held"));
    for (const std::string& file : {left, held})
        std::ofstream(file) << std::string(20000, 'x');
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_len = 1;
    ASSERT_EQ(0, fcntl(holder, F_OFD_SETLK, &range));

    EXPECT_EQ(0, GTestSupport::RunChild("MakesMapping", {UniqueName("Local\\Next")}));
    EXPECT_FALSE(Exists(left));
    EXPECT_TRUE(Exists(held));
    close(holder);
}

}  // namespace

}  // namespace EarlierObjectsTests
