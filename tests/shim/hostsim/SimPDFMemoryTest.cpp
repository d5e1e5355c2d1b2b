// The host's PDF export when memory runs out while it writes a two-page PDF:
// at each step of the writer, either one allocation fails or every
// allocation from there on fails until the write ends. The document's and
// the book's export command then fail with the host's failure code, as a
// host command does: no exception leaves the command, the process lives,
// and the next export, with memory enough, writes its PDF.
//
// Each command and kind of failure runs its table of steps in a child
// process, whose death by a signal fails the test at once; the child writes
// a line for each step it came through.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shim/host/HostIDs.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimPDFFaults.h"
#include "tests/shim/hostsim/SimHostTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PdfPixels.h"

namespace SimPDFMemoryTests {

namespace {

struct Step {
    const char* Name;
    SimPDFStep Step;
    int Occurrence;
};

// The steps of a command that writes a two-page PDF, one sheet for each page.
const Step cSteps[] = {
    {"command", SimPDFStep::Command, 1},   {"begin", SimPDFStep::Begin, 1},  {"sheet1", SimPDFStep::Sheet, 1},
    {"newsheet", SimPDFStep::NewSheet, 1}, {"sheet2", SimPDFStep::Sheet, 2}, {"end", SimPDFStep::End, 1},
    {"boxes", SimPDFStep::Boxes, 1},       {"file", SimPDFStep::File, 1},
};

const char* const cDocuments = "document \"Two.indd\"\n  page 300 400\n  page 300 400\n"
                               "book \"Two.indb\"\n  content \"Two.indd\"\n"
                               "front \"Two.indd\"\nactive-book \"Two.indb\"\n";

// One export through the host's command, as the plug-in makes it: every
// mark and the page information on, into inFolder (a Windows path).
ErrCode Export(SimHost& ioHost, const std::string& inCommand, const std::string& inFolder, const std::string& inName)
{
    const PMString pdf((inFolder + "\\" + inName + ".pdf").c_str());
    if (inCommand == "book")
        return SimHostTestSupport::ExportBook(ioHost, "Two.indb", pdf);
    const PMString options((inFolder + "\\Marks.joboptions").c_str());
    SimWriteFile(options, "<< /Name (Marks) >>\r\n");
    ICommand* command = ioHost.CreateCommand(kPDFExportCmdBoss);
    auto* prefs = static_cast<IPDFExportPrefs*>(command->QueryInterface(IID_IPDFEXPORTPREFS));
    auto* file = static_cast<IOutputFile*>(command->QueryInterface(IID_IOUTPUTFILE));
    auto* pages = static_cast<IOutputPages*>(command->QueryInterface(IID_IOUTPUTPAGES));
    prefs->LoadJobOptions(IDFile(options));
    prefs->SetCropMarks(kTrue);
    prefs->SetPageInformation(kTrue);
    const double weight = 0.25;
    prefs->SetMarkWeight(&weight);
    file->SetOutputFile(IDFile(pdf));
    UIDList list(&ioHost.GetDataBaseObject());
    ioHost.FindDocument("Two.indd")->fPageList->ParsePageRange(PMString("1-2"), &list, 0);
    pages->SetOutputPages(list, kFalse);
    const ErrCode result = ioHost.ProcessCommand(command);
    pages->Release();
    file->Release();
    prefs->Release();
    command->Release();
    return result;
}

// Arguments: the command ("document" or "book"), "once" or "gone", the
// output folder (Windows) and the report file (Linux). A line for each
// step: its name, the command's result ("exception" when one left it),
// the allocations made to fail, the next export's result.
G_TEST_CHILD(PDFExportUnderMemoryFailure)
{
    if (inArguments.size() != 4)
        return 2;
    const std::string& command = inArguments[0];
    const bool gone = inArguments[1] == "gone";
    const std::string& folder = inArguments[2];
    std::ofstream report(inArguments[3]);
    int argc = 1;
    char program[] = "host";
    char* argv[] = {program, nullptr};
    QGuiApplication application(argc, argv);
    SimHost host;
    host.SetDocuments(SimDocumentSet::Parse(cDocuments));
    // The host has written PDFs before: Qt's fonts are loaded.
    if (Export(host, command, folder, "first") != kSuccess)
        return 3;
    for (const Step& step : cSteps) {
        const uint64_t failedBefore = HostRuntime::GetCounters().FailedAttempts;
        SimFailNextPDFAllocation(step.Step, step.Occurrence, gone);
        std::string result;
        try {
            result = std::to_string(Export(host, command, folder, step.Name));
        } catch (...) {
            result = "exception";
        }
        const uint64_t failed = HostRuntime::GetCounters().FailedAttempts - failedBefore;
        const ErrCode next = Export(host, command, folder, std::string(step.Name) + " next");
        report << step.Name << ' ' << result << ' ' << failed << ' ' << next << std::endl;
    }
    return 0;
}

struct Case {
    const char* Command;
    const char* Failure;
};

class SimPDFMemory : public testing::TestWithParam<Case> {};

TEST_P(SimPDFMemory, EachStepFailsTheCommandWithTheHostsCodeAndTheNextExportWrites)
{
    const Case& test = GetParam();
    const std::string folder = GTestSupport::TestFolder();
    std::string windows = folder;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    const std::string reportPath = GTestSupport::LinuxOf(folder + "/report");
    ASSERT_EQ(0, GTestSupport::RunChild("PDFExportUnderMemoryFailure",
                                        {test.Command, test.Failure, windows, reportPath}))
        << "the host died or failed; it came through:\n"
        << GTestSupport::ReadContent(folder + "/report");
    std::ifstream report(reportPath);
    for (const Step& step : cSteps) {
        SCOPED_TRACE(step.Name);
        std::string line;
        ASSERT_TRUE(std::getline(report, line));
        std::istringstream fields(line);
        std::string name, result;
        uint64_t failed = 0;
        ErrCode next = kFailure;
        fields >> name >> result >> failed >> next;
        EXPECT_EQ(step.Name, name);
        EXPECT_LT(0u, failed) << "no allocation failed";
        EXPECT_EQ(std::to_string(kFailure), result);
        EXPECT_EQ(kSuccess, next);
    }
    // An independent reader finds the last one whole.
    EXPECT_EQ(2u, PdfPixels::PageTexts(GTestSupport::LinuxOf(folder + "/file next.pdf")).size());
}

const Case cCases[] = {
    {"document", "once"},
    {"document", "gone"},
    {"book", "once"},
    {"book", "gone"},
};

INSTANTIATE_TEST_SUITE_P(Commands, SimPDFMemory, testing::ValuesIn(cCases),
                         [](const testing::TestParamInfo<Case>& inInfo) {
                             return std::string(inInfo.param.Command) + "_" + inInfo.param.Failure;
                         });

}  // namespace

}  // namespace SimPDFMemoryTests
