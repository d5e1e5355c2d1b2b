// A move to another volume that may replace, and that fails after the copy:
// the source lies in a folder it cannot be removed from (read-only, or
// sticky with the source and the folder another user's), so the move is
// refused, and the file it was to replace keeps what it held.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <tuple>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DevelopersRun.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestRoot.h"

namespace FileMoveToVolumeTests {

using namespace FileTestSupport;

namespace {

// Moves C:\source\moved (a file or a link) onto D:\target.txt with
// MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING, drive C: and D: being
// the folders "c" and "d" of the Linux folder given. A child run by root
// becomes another user first, for whom the source's folder is read-only as
// it is for every user but root, or sticky with root's source. Exit code: 0 moved, else the move's error.
G_TEST_CHILD(MoveOntoAnotherVolume)
{
    const std::string folder = inArguments[0];
    if (geteuid() == 0 && !GTestSupport::BecomeUser(GTestSupport::cFirstOtherUser, 022))
        return 100;
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = folder + "/root";
    settings.Drives = {{'C', folder + "/c"}, {'D', folder + "/d"}};
    Win32Shim::SetSettings(settings);
    if (MoveFileExW(u"C:\\source\\moved", u"D:\\target.txt", MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
        return 0;
    return static_cast<int>(GetLastError());
}

class Win32ShimMoveToVolume : public testing::TestWithParam<std::tuple<const char*, const char*>> {
protected:
    void SetUp() override
    {
        // Every user reaches the folders and writes in the target's and the
        // layer's own. What the test lays there it lays before any other
        // user may write beside it, and later only through the folders'
        // descriptors (HeldFolder.h).
        GTestSupport::HeldFolder& place = fPlace.Held();
        fSource.emplace(place.MakeFolder("c", 0755).MakeFolder("source", 0755));
        fTarget.emplace(place.MakeFolder("d", 0755));
        place.MakeFolder("root", 0777);
        fTarget->WriteNew("target.txt", "target", 0666);
        fTarget->SetMode(0777);
    }
    GTestSupport::FolderForEveryUser fPlace{"move"};
    const std::string fFolder = fPlace.Path();
    std::optional<GTestSupport::HeldFolder> fSource, fTarget;
};

TEST_P(Win32ShimMoveToVolume, AReplaceThatFailsKeepsTheTarget)
{
    const std::string kind = std::get<0>(GetParam()), folder = std::get<1>(GetParam());
    if (folder == "Sticky" && geteuid() != 0)
        GTEST_SKIP() << "only root's child is another user than the source's owner";
    if (kind == "File")
        fSource->WriteNew("moved", "payload", 0644);
    else
        fSource->MakeLink(fFolder + "/elsewhere", "moved");
    fSource->SetMode(folder == "Sticky" ? 01777 : 0555);

    EXPECT_EQ(GTestSupport::RunChild("MoveOntoAnotherVolume", {fFolder}), ERROR_ACCESS_DENIED);
    std::string what;
    const std::optional<std::string> target = fTarget->ReadMade("target.txt", &what);
    ASSERT_TRUE(target.has_value()) << "the target's name holds " << what;
    EXPECT_EQ("target", *target);
    EXPECT_TRUE(fSource->Has("moved"));
    // Nothing of the move is left beside the target or the source.
    for (const GTestSupport::HeldFolder* place : {&*fTarget, &*fSource}) {
        size_t entries = 0;
        for (const std::string& name : place->Names())
            entries += name != "target.txt" && name != "moved";
        EXPECT_EQ(entries, 0u) << place->Path();
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, Win32ShimMoveToVolume,
                         testing::Combine(testing::Values("File", "Link"), testing::Values("ReadOnly", "Sticky")),
                         [](const testing::TestParamInfo<std::tuple<const char*, const char*>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param)) + "_" + std::get<1>(inInfo.param) +
                                    "Folder";
                         });

// A local user who watches root's rows: while they run, her process puts
// links to a file of root's own outside their roots at every name they use
// in the folders she may write in, and moves aside what she may there. A
// row may then fail, but none writes into the file, changes its mode or
// reads it into what it tells.
TEST(Win32ShimMoveToVolumeAmongLinks, NoRowWritesChangesOrReadsWhatAnotherUsersLinksLeadTo)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    GTestSupport::HeldFolder own(GTestSupport::FreshFolderInRoot("roots own"));
    const std::string secret = "root's own text " + std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
    own.WriteNew("secret.txt", secret, 0600);
    own.SetMode(0755);
    const std::string file = own.PathOf("secret.txt");
    struct stat before {};
    ASSERT_EQ(0, lstat(file.c_str(), &before));

    const GTestSupport::DevelopersFolders run("among links");
    GTestSupport::OtherUsersProcesses planter(
        GTestSupport::StartLinkPlanter(GTestSupport::cThirdOtherUser, run.Temporary, file, {"target.txt", "moved"}));
    ASSERT_NE(0, planter.Get());
    const int code = GTestSupport::WaitChild(run.Start({"--gtest_filter=Sources/Win32ShimMoveToVolume.*"}));
    planter.End();

    const std::string told = run.Told();
    EXPECT_NE(std::string::npos, told.find("[ RUN      ] Sources/Win32ShimMoveToVolume."))
        << "no row ran (exit code " << code << ")";
    EXPECT_EQ(std::string::npos, told.find(secret)) << "a row told the text of root's file";
    struct stat after {};
    ASSERT_EQ(0, lstat(file.c_str(), &after));
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(std::optional<std::string>(secret), own.ReadMade("secret.txt")) << "root's file was written";
}

}  // namespace
}  // namespace FileMoveToVolumeTests
