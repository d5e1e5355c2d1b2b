// The output paths of an export: a PDF or package name taken in the output
// folder goes into a new numbered sub-folder, and a path is reserved the
// moment it is chosen, so two exports never share one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTSaveAsAction.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/FileTestSupport.h"

namespace SaveAsActionTests {

namespace {

struct OutputKind {
    const char* fName;
    void (*fMake)(const GPathName&, const GString&, GPathName&);
    const char* fLeaf;  // what the path's leaf is for the name "Brochure"
    bool fFolder;       // the path is a folder
};

const OutputKind cKinds[] = {
    {"PDF", &MakePDFPath, "Brochure.pdf", false},
    {"Package", &MakePackagePath, "Brochure", true},
};

class OutputPaths : public testing::TestWithParam<OutputKind> {
protected:
    bool IsReserved(const GPathName& inPath) const
    {
        const DWORD attributes = GTestSupport::AttributesOf(inPath);
        return attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == GetParam().fFolder;
    }

    GBasicFrameworkCoreLayer fCore;
};

// Two exports choosing before either has written anything get two paths,
// each made at once: the first the plain name, the second the name in a new
// numbered folder beside it. A later choice takes neither, and what the
// first export wrote stays as it is.
TEST_P(OutputPaths, ChoicesBeforeAnythingIsWrittenGetReservedPathsOfTheirOwn)
{
    const OutputKind& kind = GetParam();
    const GPathName folder = GTestSupport::FreshTestFolder("C:/OutputPaths") / GPathName("Demo Relvox");
    GPathName first;
    GPathName second;
    kind.fMake(folder, GString("Brochure"), first);
    kind.fMake(folder, GString("Brochure"), second);
    EXPECT_TRUE(first == folder / GPathName(kind.fLeaf)) << GTestSupport::TextOf(first);
    EXPECT_FALSE(second == first) << GTestSupport::TextOf(second);
    EXPECT_TRUE(IsReserved(first));
    EXPECT_TRUE(IsReserved(second));
    EXPECT_TRUE(GString(kind.fLeaf) == second.GetLeaf());
    EXPECT_TRUE(second.GetBranch().GetBranch() == folder) << GTestSupport::TextOf(second);
    const std::string numbered = GTestSupport::TextOf(GPathName(second.GetBranch().GetLeaf()));
    EXPECT_EQ(5u, numbered.size());
    EXPECT_EQ(std::string::npos, numbered.find_first_not_of("0123456789")) << numbered;

    const GPathName written = kind.fFolder ? first / GPathName("Brochure.indd") : first;
    GTestSupport::MakeFile(written, "the first export");
    GPathName third;
    kind.fMake(folder, GString("Brochure"), third);
    EXPECT_FALSE(third == first || third == second) << GTestSupport::TextOf(third);
    EXPECT_TRUE(IsReserved(third));
    EXPECT_EQ("the first export", GTestSupport::ContentOf(written));
}

// A name taken in an output folder whose disk has no room for the numbered
// folder: the choice ends at the first refusal, and the user reads the
// reason and the output folder.
TEST_P(OutputPaths, ANumberedFolderTheDiskHasNoRoomForIsToldWithTheReasonAndTheFolder)
{
    const OutputKind& kind = GetParam();
    const GPathName folder = GTestSupport::FreshTestFolder("C:/OutputPaths") / GPathName("Demo Relvox");
    GPathName taken;
    kind.fMake(folder, GString("Brochure"), taken);
    // A package's plain name is tried with a folder call of its own, which
    // finds the name taken; the numbered folder's call is the next.
    const uint64_t numbered = kind.fFolder ? 2 : 1;
    Win32Shim::FailCall("CreateDirectoryW", numbered, ERROR_DISK_FULL);
    GPathName path;
    const std::string told = GTestSupport::FullDescriptionOf([&] { kind.fMake(folder, GString("Brochure"), path); });
    const uint64_t tries = Win32Shim::GetCallCount("CreateDirectoryW");
    Win32Shim::EndCallFaults();
    EXPECT_EQ(GTestSupport::AsciiOf(folder.GetNativePathString()) + ": There is not enough space on the disk.", told);
    EXPECT_EQ(numbered, tries);
    EXPECT_EQ(std::set<std::string>{kind.fLeaf}, GTestSupport::NamesIn(folder));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputPaths, testing::ValuesIn(cKinds),
                         [](const testing::TestParamInfo<OutputKind>& inInfo) { return std::string(inInfo.param.fName); });

}  // namespace

}  // namespace SaveAsActionTests
