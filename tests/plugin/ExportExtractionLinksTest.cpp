// Another program of the user puts symbolic links into the folder an export
// extracts its Relvox package to, while the export runs (between real
// processes: the host simulator with the plug-in in this program, the link
// maker and the printer-processor stand-in each in their own). The export
// succeeds, the links go with the extraction folder, and what they lead to
// keeps every file, also after the plug-in's next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/GFileSystemBase.h"
#include "plugin/host/GIDDQPIDs.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"

namespace ExportExtractionLinksTests {

using namespace ExportTestSupport;

namespace {

// Makes the links: pairs of a link's and its target's Linux path.
G_TEST_CHILD(PutLinks)
{
    for (size_t i = 0; i + 1 < inArguments.size(); i += 2) {
        std::error_code error;
        std::filesystem::create_symlink(inArguments[i + 1], inArguments[i], error);
        if (error)
            return 1;
    }
    return 0;
}

class ExportExtractionLinks : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        fHost.SetDocuments(SimDocumentSet::Parse("document \"Linked.indd\"\n"
                                                 "  page 595.276 841.89\n"
                                                 "front \"Linked.indd\"\n"));
        fTemporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
        fKept = GTestSupport::TestFolder() + "/kept";
        fTarget = GTestSupport::LinuxOf(fKept);
        std::filesystem::create_directories(fTarget + "/sub");
        GTestSupport::WriteContent(fKept + "/a.txt", "a");
        GTestSupport::WriteContent(fKept + "/sub/b.txt", "b");
    }

    void ExpectTargetKeepsEveryFile()
    {
        EXPECT_EQ(GTestSupport::ReadContent(fKept + "/a.txt"), "a");
        EXPECT_EQ(GTestSupport::ReadContent(fKept + "/sub/b.txt"), "b");
    }

    std::string fTemporary;  // the temporary folder (Linux path)
    std::string fKept;       // the folder the links lead to (portable path)
    std::string fTarget;     // the same folder (Linux path)
};

TEST_F(ExportExtractionLinks, LinksPutIntoTheExtractionFolderGoWithItAndTheirTargetsKeepEveryFile)
{
    const int peer = StartPeer("links", 1);
    ASSERT_NE(0, peer);
    const std::set<std::string> before = FoldersIn(fTemporary);
    std::vector<std::string> linked;  // the extraction folders that got links
    // Once the Relvox is chosen its package is extracted; the links come then.
    sChoice.Adjust = [&](GPluginSettings&) {
        std::vector<std::string> arguments;
        for (const std::string& folder : FoldersIn(fTemporary)) {
            if (before.count(folder))
                continue;
            linked.push_back(folder);
            arguments.insert(arguments.end(),
                             {folder + "/folder link", fTarget, folder + "/file link", fTarget + "/a.txt"});
        }
        EXPECT_EQ(0, GTestSupport::RunChild("PutLinks", arguments));
    };
    fHost.RunAction(kGIDDQPExportDocumentActionID);

    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    ASSERT_FALSE(linked.empty()) << "no extraction folder appeared while the export ran";
    ExpectTargetKeepsEveryFile();
    std::error_code ignored;
    for (const std::string& folder : linked)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder, ignored))) << folder;

    RestartPlugIn();
    ExpectTargetKeepsEveryFile();
}

}  // namespace

}  // namespace ExportExtractionLinksTests
