// The export end to end: the host simulator plays the host for the plug-in
// linked into this program, the printer-processor stand-in runs as its own
// program with a Relvox, and the export dialog's step sends the request. The
// PDF is read back by an independent reader (pdfinfo), and the stand-in's
// log shows the jobs it took.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GUserMessage.h"
#include "io/GUTF8Encoding.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "tests/core/GStringTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestRoot.h"

extern char** environ;

namespace {

using namespace PrinterLinkTestSupport;

const char* const cRelvox = "Demo Relvox";

struct ShownError {
    std::string Title;
    std::string Text;
};
std::vector<ShownError> sShownErrors;

std::string Utf8(const GString& inText)
{
    return GStringTestSupport::Bytes(inText.GetBuffer(GUTF8Encoding::GetInstance()));
}

class RecordingUserMessage : public GUserMessage {
public:
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sShownErrors.push_back(ShownError{Utf8(inTitle), Utf8(inMessage)});
    }
};

// What the export dialog's step does in these tests.
struct DialogChoice {
    std::string Relvox = cRelvox;
    std::string PageRange;  // empty: all pages
    bool Package = false;
    bool Trim = false;
};
DialogChoice sChoice;

void RunDialog(GDKTSaveAsTool& ioTool, const GString&)
{
    ioTool.SetRelvoxName(GString(sChoice.Relvox.c_str()));
    if (!sChoice.PageRange.empty())
        ioTool.SetPageRange(GString(sChoice.PageRange.c_str()));
    ioTool.GetSettings().SetIncludeFilePackage(sChoice.Package);
    ioTool.GetSettings().SetTrim(sChoice.Trim);
    ioTool.SendProperties();
}

std::string HostFile(const std::string& inName)
{
    return GTestSupport::PrivateRootFolder() + "/" + inName;
}

std::string NativeOf(const std::string& inHostPath)
{
    std::string native = "Z:" + inHostPath;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return native;
}

std::string ReadHost(const std::string& inHostPath)
{
    std::ifstream in(inHostPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int StartStandIn(const std::vector<std::string>& inArguments, const std::string& inOutput)
{
    std::vector<std::string> arguments = {G_PRINTER_PROCESSOR_PATH};
    arguments.insert(arguments.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, inOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : child;
}

// pdfinfo's output for the file; empty when it cannot run.
std::string PdfInfo(const std::string& inLinuxPath)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QString::fromStdString(inLinuxPath)});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::string();
    return process.readAllStandardOutput().toStdString();
}

class ExportEndToEnd : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        sShownErrors.clear();
        sChoice = DialogChoice();
        GIDDQPActionComponent::SetExportDialogRunner(&RunDialog);
        fHost.SetDocuments(SimDocumentSet::Parse("document \"Brochure.indd\"\n"
                                                 "  saved no\n"
                                                 "  page 595.276 841.89\n"
                                                 "  page 595.276 841.89\n"
                                                 "  page 419.528 595.276\n"
                                                 "front \"Brochure.indd\"\n"));
        // The action component starts the printer-processor link and the
        // plug-in's own message service, which the recorder then replaces.
        ASSERT_NE(nullptr, fHost.GetActionComponent());
        GUserMessage::SetInstance(new RecordingUserMessage);
    }
    void TearDown() override
    {
        for (int peer : fPeers) {
            if (ChildRuns(peer))
                kill(peer, SIGKILL);
            WaitChildEnd(peer);
        }
        GIDDQPActionComponent::SetExportDialogRunner(nullptr);
        GUserMessage::SetInstance(nullptr);
        PluginTest::TearDown();
    }
    // A stand-in with the Relvox, listening; its log file.
    int StartPeer(const std::string& inName, int inJobs, bool inListen = true)
    {
        fLog = HostFile(inName + ".log");
        std::vector<std::string> arguments = {"--relvox", cRelvox, "--log", NativeOf(fLog), "--jobs",
                                              std::to_string(inJobs)};
        if (!inListen)
            arguments.push_back("--no-listen");
        const int peer = StartStandIn(arguments, HostFile(inName + ".out"));
        if (peer)
            fPeers.push_back(peer);
        GPPIPCManager* manager = GPPIPCManager::GetInstance();
        const bool listening = peer && manager && WaitFor([&] {
            return manager->GetListeningState(peer) == GPPIPCManager::cListening;
        }, peer);
        return listening ? peer : 0;
    }
    std::vector<int> fPeers;
    std::string fLog;
};

}  // namespace

TEST_F(ExportEndToEnd, ADocumentWithAPageRangeReachesThePrinterProcessorAsPDFAndThenAsPackage)
{
    const int peer = StartPeer("document", 2);
    ASSERT_NE(0, peer);
    sChoice.PageRange = "2-3";
    sChoice.Package = true;
    sChoice.Trim = true;
    fHost.RunAction(kGIDDQPExportDocumentActionID);

    EXPECT_TRUE(sShownErrors.empty()) << sShownErrors.front().Title << ": " << sShownErrors.front().Text;
    ASSERT_EQ(1u, fHost.GetExports().size());
    const SimExportRecord& record = fHost.GetExports()[0];
    EXPECT_EQ(kSuccess, record.Result);
    EXPECT_EQ((std::vector<int32_t>{2, 3}), record.Pages);
    EXPECT_EQ("Brochure.indd", record.DocumentName);
    // The job options first, the crop marks asked for, the mark weight last.
    ASSERT_FALSE(record.PreferenceOps.empty());
    EXPECT_EQ("157", record.PreferenceOps.front());
    EXPECT_EQ("88=0.25", record.PreferenceOps.back());
    EXPECT_NE(record.PreferenceOps.end(), std::find(record.PreferenceOps.begin(), record.PreferenceOps.end(), "30=1"));

    // An independent reader: two pages, the first in the page's size grown
    // by the marks' margin (18 points a side; the writer keeps whole points).
    std::string portable = record.OutputPath;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    const std::string info = PdfInfo(GTestSupport::LinuxOf(portable));
    ASSERT_FALSE(info.empty()) << "pdfinfo could not read " << record.OutputPath;
    EXPECT_NE(std::string::npos, info.find("Pages:           2\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Page size:       631 x 878 pts")) << info;

    // The stand-in took the PDF job, then the package job.
    EXPECT_EQ(0, WaitChildEnd(peer));
    const std::string log = ReadHost(fLog);
    const size_t pdfJob = log.find("Brochure.pdf\r\n");
    const size_t packageJob = log.find("Brochure Folder\r\n");
    ASSERT_NE(std::string::npos, pdfJob) << log;
    ASSERT_NE(std::string::npos, packageJob) << log;
    EXPECT_LT(pdfJob, packageJob);
    // Shown by './run.sh demo'.
    std::printf("The PDF (pdfinfo):\n%s\nThe printer-processor stand-in received:\n%s\n", info.c_str(), log.c_str());
    EXPECT_NE(std::string::npos, log.find("  PrinterName: Demo Relvox\r\n  PortName: 10987\r\n  CopyCount: 1\r\n  PrinterID: \r\n"))
        << log;
    // The package folder holds the document.
    ASSERT_EQ(1u, fHost.GetPackages().size());
    EXPECT_EQ((std::vector<std::string>{"6=1", "8=1", "10=1", "12=0", "14=0", "20=0", "16=1", "18=0"}),
              fHost.GetPackages()[0]->fOptions);
}

// A peer that registers but never reads its queue: the job it did not take
// within the budget is reported as not taken, not as sent.
TEST_F(ExportEndToEnd, AJobNoPrinterProcessorTookIsReportedToTheUser)
{
    ASSERT_NE(0, StartPeer("deaf", 0, false));
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_EQ(1u, sShownErrors.size());
    EXPECT_EQ("Export to Relvox error", sShownErrors[0].Title);
    EXPECT_EQ("Unable to automatically launch Relvox. Launch the Relvox manually and try again.", sShownErrors[0].Text);
}

TEST_F(ExportEndToEnd, EachHostFailureEndsTheExportWithItsMessageAndNoJob)
{
    const struct {
        const char* fName;
        const char* fDocument;  // the front document's lines
        const char* fRange;
        int fFailure;  // 0 none, 1 command fails, 2 command missing, 3 package fails
        const char* fText;
    } cCases[] = {
        {"save", "  saved no\n  save-fails\n  page 600 800\n", "", 0,
         "Plug-in Error: Unable to save current document. Save the document and try again."},
        {"range", "  page 600 800\n", "2-4", 0, "Plug-in Error: Pages"},
        {"bad range", "  page 600 800\n", "1-x", 0, "Plug-in Error: Pages"},
        {"font", "  page 600 800\n  missing-font \"Minion Pro\"\n", "", 0,
         "Plug-in Error: Font is Missing! Correct the following font and try again:\n    1. Minion Pro\n"},
        {"fonts", "  page 600 800\n  missing-font \"A\"\n  missing-font \"B\"\n", "", 0,
         "Plug-in Error: Fonts are Missing! Correct the following fonts and try again:\n    1. A\n    2. B\n"},
        {"command", "  page 600 800\n", "", 1, "Plug-in Error: Unable to execute PDF Export command"},
        {"no command", "  page 600 800\n", "", 2, "Plug-in Error: PDF Export command not found"},
        {"package", "  page 600 800\n", "", 3, "Plug-in Error: Unable to execute Create Package command"},
    };
    // The peer registers the Relvox; no job reaches it.
    ASSERT_NE(0, StartPeer("failures", 0));
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        fHost.SetDocuments(SimDocumentSet::Parse(std::string("document \"Flyer.indd\"\n") + test.fDocument +
                                                 "front \"Flyer.indd\"\n"));
        fHost.SetCommandResult(kPDFExportCmdBoss, test.fFailure == 1 ? kFailure : kSuccess);
        fHost.SetClassMissing(kPDFExportCmdBoss, test.fFailure == 2);
        fHost.SetPackageResult(test.fFailure == 3 ? kFailure : kSuccess);
        sChoice.PageRange = test.fRange;
        sChoice.Package = test.fFailure == 3;
        sShownErrors.clear();
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        ASSERT_EQ(1u, sShownErrors.size());
        EXPECT_EQ("Export to Relvox error", sShownErrors[0].Title);
        EXPECT_EQ(test.fText, sShownErrors[0].Text);
    }
}
