// A move to another volume that may replace, and that fails after the copy:
// the source lies in a folder it cannot be removed from (read-only, or
// sticky with the source and the folder another user's), so the move is
// refused, and the file it was to replace keeps what it held.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"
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
        std::filesystem::create_directories(fFolder + "/c/source");
        std::filesystem::create_directories(fFolder + "/d");
        std::filesystem::create_directories(fFolder + "/root");
        // Every user reaches the folders and writes in the target's and the
        // layer's own.
        chmod((fFolder + "/c").c_str(), 0755);
        chmod((fFolder + "/d").c_str(), 0777);
        chmod((fFolder + "/root").c_str(), 0777);
        WriteLinuxFile(fFolder + "/d/target.txt", "target");
        chmod((fFolder + "/d/target.txt").c_str(), 0666);
    }
    const GTestSupport::FolderForEveryUser fPlace{"move"};
    const std::string fFolder = fPlace.Path();
};

TEST_P(Win32ShimMoveToVolume, AReplaceThatFailsKeepsTheTarget)
{
    const std::string kind = std::get<0>(GetParam()), folder = std::get<1>(GetParam());
    if (folder == "Sticky" && geteuid() != 0)
        GTEST_SKIP() << "only root's child is another user than the source's owner";
    const std::string source = fFolder + "/c/source/moved";
    if (kind == "File") {
        WriteLinuxFile(source, "payload");
        chmod(source.c_str(), 0644);
    } else {
        std::filesystem::create_symlink(fFolder + "/elsewhere", source);
    }
    chmod((fFolder + "/c/source").c_str(), folder == "Sticky" ? 01777 : 0555);

    EXPECT_EQ(GTestSupport::RunChild("MoveOntoAnotherVolume", {fFolder}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadLinuxFile(fFolder + "/d/target.txt"), "target");
    EXPECT_TRUE(LinuxExists(source));
    // Nothing of the move is left beside the target or the source.
    for (const std::string& place : {std::string("/d"), std::string("/c/source")}) {
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fFolder + place))
            entries += entry.path().filename() != "target.txt" && entry.path().filename() != "moved";
        EXPECT_EQ(entries, 0u) << place;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, Win32ShimMoveToVolume,
                         testing::Combine(testing::Values("File", "Link"), testing::Values("ReadOnly", "Sticky")),
                         [](const testing::TestParamInfo<std::tuple<const char*, const char*>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param)) + "_" + std::get<1>(inInfo.param) +
                                    "Folder";
                         });

}  // namespace
}  // namespace FileMoveToVolumeTests
