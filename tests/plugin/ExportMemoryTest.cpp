// Memory runs out in the host while it writes the PDF of an export: the
// host's command fails, the plug-in tells the user in its box for a failed
// PDF export, no job goes, and the user's next export reaches the printer
// processor.
#include <gtest/gtest.h>

#include <string>

#include "plugin/host/GIDDQPIDs.h"
#include "shim/hostsim/SimPDFFaults.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace ExportMemoryTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

namespace {

struct Case {
    const char* Name;
    ActionID Action;
    SimPDFStep Step;
    int Occurrence;
    bool MemoryGone;
    const char* Pdf;  // the end of the PDF's path
};

const Case cCases[] = {
    {"DocumentNewSheetAllocationFails", kGIDDQPExportDocumentActionID, SimPDFStep::NewSheet, 1, false, "\\Two.pdf"},
    {"DocumentMemoryGoneAtTheEnd", kGIDDQPExportDocumentActionID, SimPDFStep::End, 1, true, "\\Two.pdf"},
    {"BookSecondSheetAllocationFails", kGIDDQPExportBookActionID, SimPDFStep::Sheet, 2, false, "\\Catalogue.pdf"},
    {"BookMemoryGoneInTheFirstSheet", kGIDDQPExportBookActionID, SimPDFStep::Sheet, 1, true, "\\Catalogue.pdf"},
};

class ExportMemory : public ExportTest, public testing::WithParamInterface<Case> {};

TEST_P(ExportMemory, TheFailedPDFExportIsToldAndTheNextExportGoes)
{
    const Case& test = GetParam();
    fHost.SetDocuments(SimDocumentSet::Parse("document \"Two.indd\"\n  page 300 400\n  page 300 400\n"
                                             "front \"Two.indd\"\n" +
                                             CatalogueWith("active-book \"Catalogue.indb\"\n")));
    const int peer = StartPeer(test.Name, 1);
    ASSERT_NE(0, peer);
    SimFailNextPDFAllocation(test.Step, test.Occurrence, test.MemoryGone);
    fHost.RunAction(test.Action);
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ("Plug-in Error: Unable to execute PDF Export command", ShownErrors()[0].Text);
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_NE(kSuccess, fHost.GetExports()[0].Result);
    EXPECT_TRUE(ReadHost(fLog).empty()) << ReadHost(fLog);

    ClearShownErrors();
    fHost.RunAction(test.Action);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    ASSERT_EQ(2u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[1].Result);
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_TRUE(JobsInOrder(ReadHost(fLog), {test.Pdf})) << ReadHost(fLog);
}

INSTANTIATE_TEST_SUITE_P(Steps, ExportMemory, testing::ValuesIn(cCases),
                         [](const testing::TestParamInfo<Case>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace ExportMemoryTests
