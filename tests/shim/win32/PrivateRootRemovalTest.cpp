// The removal of a test's folders that other users may have written in, the
// program's root among them (tests/support/RemoveTree.h): what they left
// goes, their links are removed and never followed, even when a folder is
// swapped for a link while the removal runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/FileTestSupport.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/TestRoot.h"

namespace {
namespace PrivateRootRemovalTests {

// A tree to remove (fTree, made by each row), and beside it a folder of
// someone else's that the links planted in the tree lead to: it must stay
// as it was.
class PrivateRootRemoval : public testing::Test {
protected:
    void SetUp() override
    {
        fBase = GTestSupport::PrivateRootFolder() + "/" + GTestSupport::TestName();
        fTree = fBase + "/tree";
        fOutside = fBase + "/outside";
        ASSERT_TRUE(GTestSupport::RemoveTree(fBase));
        for (const std::string& folder : {fBase, fOutside})
            ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(folder, 0700)) << folder;
        Write(fOutside + "/kept.txt");
    }
    void TearDown() override { GTestSupport::RemoveTree(fBase); }

    static void Write(const std::string& inPath) { std::ofstream(inPath) << "kept"; }

    // Every entry below the folder beside the tree, with each file's
    // content.
    std::string Outside() const
    {
        std::string listing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fOutside)) {
            std::ifstream file(entry.path());
            listing += entry.path().filename().string() + ":" +
                       std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) + "\n";
        }
        return listing;
    }

    bool TreeIsGone() const
    {
        std::error_code error;
        return !std::filesystem::exists(std::filesystem::symlink_status(fTree, error));
    }

    std::string fBase;
    std::string fTree;
    std::string fOutside;
};

// Links to a file and to a folder, at the top and deeper down, a folder of
// another user's holding one, and folders of the test's own that it closed
// or made read-only: the tree goes whole, and what the links lead to stays.
TEST_F(PrivateRootRemoval, WhatOthersLeftGoesAndTheirLinksAreNotFollowed)
{
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(fTree, 0700));
    const std::string nested = fTree + "/nested/deeper";
    std::filesystem::create_directories(nested);
    ASSERT_EQ(0, symlink((fOutside + "/kept.txt").c_str(), (fTree + "/to a file").c_str()));
    ASSERT_EQ(0, symlink(fOutside.c_str(), (fTree + "/to a folder").c_str()));
    ASSERT_EQ(0, symlink(fOutside.c_str(), (nested + "/to a folder").c_str()));
    for (const auto& closed : {std::make_pair("closed", 0000), std::make_pair("read-only", 0500)}) {
        const std::string folder = fTree + "/" + closed.first;
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(folder, 0700));
        Write(folder + "/inside.txt");
        ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(folder, closed.second));
    }
    if (geteuid() == 0) {
        const std::string others = fTree + "/another user's";
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(others, 0700));
        ASSERT_EQ(0, symlink(fOutside.c_str(), (others + "/to a folder").c_str()));
        ASSERT_EQ(
            0, lchown((others + "/to a folder").c_str(), GTestSupport::cFirstOtherUser, GTestSupport::cFirstOtherUser));
        ASSERT_TRUE(
            GTestSupport::SetOwnerWithoutLinks(others, GTestSupport::cFirstOtherUser, GTestSupport::cFirstOtherUser));
    }
    const std::string before = Outside();
    const std::string linkToOutside = fBase + "/a link";
    ASSERT_EQ(0, symlink(fOutside.c_str(), linkToOutside.c_str()));

    EXPECT_TRUE(GTestSupport::RemoveTree(fTree));
    EXPECT_TRUE(TreeIsGone());
    EXPECT_TRUE(GTestSupport::RemoveTree(linkToOutside));  // the link itself
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(linkToOutside)));
    EXPECT_EQ(before, Outside());
}

// Another user swaps a folder of the tree for a link to a folder of hers
// (holding files of the same names) the moment the removal has begun in
// it: the removal goes on in the folder it opened, removes the link, and
// leaves nothing of the tree nor anything of hers. The swap comes from a
// thread woken by the first removal in the folder; where the removal was
// through before the thread ran, the row is tried again.
TEST_F(PrivateRootRemoval, AFolderSwappedForALinkMidwayIsRemovedAndTheLinkNotFollowed)
{
    const int cObjects = 1000;
    for (int number = 0; number < cObjects; ++number)
        Write(fOutside + "/object" + std::to_string(number));
    const std::string before = Outside();
    bool swapped = false;
    for (int attempt = 0; attempt < 20 && !swapped; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string objects = fTree + "/objects";
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(fTree, 0700));
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(objects, 0700));
        for (int number = 0; number < cObjects; ++number)
            Write(objects + "/object" + std::to_string(number));
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, objects.c_str(), IN_DELETE), 0);
        std::thread swapper([&] {
            pollfd removal{watch, POLLIN, 0};
            if (poll(&removal, 1, static_cast<int>(GTestSupport::cChildDeadlineMilliseconds)) == 1)
                swapped = rename(objects.c_str(), (objects + " moved").c_str()) == 0 &&
                          symlink(fOutside.c_str(), objects.c_str()) == 0;
        });
        const bool removed = GTestSupport::RemoveTree(fTree);
        swapper.join();
        close(watch);
        EXPECT_TRUE(removed);
        ASSERT_TRUE(TreeIsGone());
        EXPECT_EQ(before, Outside());
    }
    EXPECT_TRUE(swapped) << "the folder was never swapped while the removal ran";
}

}  // namespace PrivateRootRemovalTests
}  // namespace
