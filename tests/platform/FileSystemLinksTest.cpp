// GFileSystemBase: removing folders that hold symbolic links, or are one, on
// the Windows layer for real. Another program may put a link anywhere; the
// removal takes the link and never what it leads to.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <tuple>

#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemLinksTestLocal {

using namespace FileSystemTestSupport;
using GTestSupport::MakeLink;

// Builds a folder 'outside' with known files and a symbolic link arranged in one of four ways,
// then removes 'tree' or its content and checks that the link is gone while the files in 'outside'
// keep their text. Each Where value selects the layout that SetUp makes; both tests run for it
// with each of two descend words, so the fixture is built afresh for eight combinations per test.
enum class Where {
    FolderLinkInside,  // 'tree/link' leads to the folder 'outside'
    TreeIsALink,       // 'tree' itself leads to 'outside'
    FileLinkInside,    // 'tree/link' leads to the file 'outside/a.txt'
    GoneTargetInside,  // 'tree/link' leads to 'missing'
};

struct LinkCase {
    const char* fName;
    Where fWhere;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in LinkCase's namespace;
// without it, failure messages would show the parameter's raw bytes.
void PrintTo(const LinkCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

class FileSystemLinksTest : public FileSystemTestBase,
                            public testing::WithParamInterface<std::tuple<LinkCase, int32_t>> {
protected:
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        MakeFolder(At("outside"));
        MakeFile(At("outside/a.txt"), "a");
        MakeFolder(At("outside/sub"));
        MakeFile(At("outside/sub/b.txt"), "b");
        const Where where = std::get<0>(GetParam()).fWhere;
        if (where == Where::TreeIsALink) {
            MakeLink(At("tree"), At("outside"));
            // Stops here because 'tree' now leads to 'outside': making 'tree/own.txt' would put
            // the file there.
            return;
        }
        MakeFolder(At("tree"));
        MakeFile(At("tree/own.txt"));
        // TreeIsALink has already returned, so the last branch is GoneTargetInside; 'missing' is
        // never created, which leaves the link dangling.
        MakeLink(At("tree/link"), where == Where::FolderLinkInside ? At("outside")
                                  : where == Where::FileLinkInside ? At("outside/a.txt")
                                                                   : At("missing"));
    }

    void ExpectOutsideKeepsEveryFile()
    {
        // Comparing the text, not just existence, also catches a file that was emptied or
        // replaced.
        EXPECT_EQ(ContentOf(At("outside/a.txt")), "a");
        EXPECT_EQ(ContentOf(At("outside/sub/b.txt")), "b");
    }
};

TEST_P(FileSystemLinksTest, TheLinkGoesAndWhatItLeadsToKeepsEveryFile)
{
    const GPathName link = std::get<0>(GetParam()).fWhere == Where::TreeIsALink ? At("tree") : At("tree/link");
    EXPECT_TRUE(PWin32FileSystemImp::IsLink(link));
    // A symbolic link is no alias, so the alias bit in descend word 14 (10 + 4) must not let the
    // removal through it.
    EXPECT_FALSE(GFileSystem::IsAlias(link));
    EXPECT_FALSE(PWin32FileSystemImp::IsLink(At("outside")));
    EXPECT_FALSE(PWin32FileSystemImp::IsLink(At("outside/a.txt")));
    EXPECT_FALSE(PWin32FileSystemImp::IsLink(At("missing")));

    EXPECT_TRUE(GFileSystem::RemoveFolder(At("tree"), -1, std::get<1>(GetParam())));
    EXPECT_FALSE(Exists(At("tree/link")));
    EXPECT_FALSE(Exists(At("tree")));
    ExpectOutsideKeepsEveryFile();
}

TEST_P(FileSystemLinksTest, RemovingTheContentNeverEntersALink)
{
    // For TreeIsALink neither path below was made, so there the check of 'outside' is the one that
    // matters.
    GFileSystem::RemoveFolderContent(At("tree"), -1, std::get<1>(GetParam()));
    EXPECT_FALSE(Exists(At("tree/link")));
    EXPECT_FALSE(Exists(At("tree/own.txt")));
    ExpectOutsideKeepsEveryFile();
}

INSTANTIATE_TEST_SUITE_P(Links, FileSystemLinksTest,
                         testing::Combine(testing::Values(LinkCase{"FolderLinkInside", Where::FolderLinkInside},
                                                          LinkCase{"TreeIsALink", Where::TreeIsALink},
                                                          LinkCase{"FileLinkInside", Where::FileLinkInside},
                                                          LinkCase{"GoneTargetInside", Where::GoneTargetInside}),
                                          // The system's words, and the words that enter aliases.
                                          testing::Values(10, 14)),
                         [](const testing::TestParamInfo<std::tuple<LinkCase, int32_t>>& inInfo) {
                             // Gives names such as "TreeIsALink_Descend14"; GoogleTest needs them
                             // unique and made of letters, digits and underscores, so fName must
                             // keep to those.
                             return std::string(std::get<0>(inInfo.param).fName) + "_Descend" +
                                    std::to_string(std::get<1>(inInfo.param));
                         });

}  // namespace FileSystemLinksTestLocal
}  // namespace
