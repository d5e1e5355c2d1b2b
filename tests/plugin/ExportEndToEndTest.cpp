// The export end to end: the host simulator plays the host for the plug-in
// linked into this program, the printer-processor stand-in runs as its own
// program with a Relvox, and the export dialog's step sends the request. The
// PDF is read back by an independent reader (pdfinfo), and the stand-in's
// log shows the jobs it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/GStringSupport.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/host/HostIDs.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PauseRecorder.h"

namespace ExportEndToEndTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

namespace {

// Every file and folder below a folder (none where it does not exist).
std::set<std::filesystem::path> EntriesBelow(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.insert(it->path());
    return entries;
}

class ExportEndToEnd : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        fHost.SetDocuments(SimDocumentSet::Parse("document \"Brochure.indd\"\n"
                                                 "  saved no\n"
                                                 "  page 595.276 841.89\n"
                                                 "  page 595.276 841.89\n"
                                                 "  page 419.528 595.276\n"
                                                 "front \"Brochure.indd\"\n"));
    }
};

TEST_F(ExportEndToEnd, ADocumentWithAPageRangeReachesThePrinterProcessorAsPDFAndThenAsPackage)
{
    const int peer = StartPeer("document", 2);
    ASSERT_NE(0, peer);
    sChoice.PageRange = "2-3";
    sChoice.Package = true;
    sChoice.Trim = true;
    fHost.RunAction(kGIDDQPExportDocumentActionID);

    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Title << ": " << ShownErrors().front().Text;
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
    // by the marks' margin (18 points a side), to the fraction of a point.
    const std::string info = PdfInfo(record.OutputPath);
    ASSERT_FALSE(info.empty()) << "pdfinfo could not read " << record.OutputPath;
    EXPECT_NE(std::string::npos, info.find("Pages:           2\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Page size:       631.276 x 877.89 pts")) << info;

    // The stand-in took the PDF job, then the package job.
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    const std::string log = ReadHost(fLog);
    EXPECT_TRUE(JobsInOrder(log, {"Brochure.pdf", "Brochure Folder"})) << log;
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
    ExportTestSupport::ExportWithoutWaitingForTheDeafPeer([&] { fHost.RunAction(kGIDDQPExportDocumentActionID); });
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ("Unable to automatically launch Relvox. Launch the Relvox manually and try again.", ShownErrors()[0].Text);
}

TEST_F(ExportEndToEnd, EachHostFailureEndsTheExportWithItsMessageAndNoJob)
{
    enum Failure { kNone, kCommandFails, kCommandMissing, kPackageFails, kReportMissing, kReportFails,
                   kNoPreferences, kJobOptionsRejected, kNoOutputFile, kNoOutputPages, kNoFrontDocument };
    const struct {
        const char* fName;
        const char* fDocument;  // the front document's lines
        const char* fRange;
        Failure fFailure;
        const char* fText;
    } cCases[] = {
        {"save", "  saved no\n  save-fails\n  page 600 800\n", "", kNone,
         "Plug-in Error: Unable to save current document. Save the document and try again."},
        {"range", "  page 600 800\n", "2-4", kNone, "Plug-in Error: Pages"},
        {"bad range", "  page 600 800\n", "1-x", kNone, "Plug-in Error: Pages"},
        {"no pages", "", "", kNone, "Plug-in Error: Pages"},
        {"font", "  page 600 800\n  missing-font \"Minion Pro\"\n", "", kNone,
         "Plug-in Error: Font is Missing! Correct the following font and try again:\n    1. Minion Pro\n"},
        {"fonts", "  page 600 800\n  missing-font \"A\"\n  missing-font \"B\"\n", "", kNone,
         "Plug-in Error: Fonts are Missing! Correct the following fonts and try again:\n    1. A\n    2. B\n"},
        {"command", "  page 600 800\n", "", kCommandFails, "Plug-in Error: Unable to execute PDF Export command"},
        {"no command", "  page 600 800\n", "", kCommandMissing, "Plug-in Error: PDF Export command not found"},
        {"no preferences", "  page 600 800\n", "", kNoPreferences,
         "Plug-in Error: Unable to retrieve PDF Export preferences"},
        {"job options rejected", "  page 600 800\n", "", kJobOptionsRejected,
         "Plug-in Error: Unable to read job options. Reselect the job options setting under the Printer tab and "
         "recreate the Relvox again."},
        {"no output file", "  page 600 800\n", "", kNoOutputFile, "Plug-in Error: Unable to retrieve system file data"},
        {"no output pages", "  page 600 800\n", "", kNoOutputPages, "Plug-in Error: Unable to execute PDF Export command"},
        {"no front document", "  page 600 800\n", "", kNoFrontDocument, "Plug-in Error: No current document"},
        {"package", "  page 600 800\n", "", kPackageFails, "Plug-in Error: Unable to execute Create Package command"},
        {"no report", "  page 600 800\n", "", kReportMissing, "Plug-in Error: Create Package Report command not found"},
        {"report fails", "  page 600 800\n", "", kReportFails,
         "Plug-in Error: Unable to execute Create Package Report command"},
    };
    // The peer registers the Relvox; no job reaches it.
    ASSERT_NE(0, StartPeer("failures", 0));
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        fHost.SetDocuments(SimDocumentSet::Parse(std::string("document \"Flyer.indd\"\n") + test.fDocument +
                                                 (test.fFailure == kNoFrontDocument ? "" : "front \"Flyer.indd\"\n")));
        fHost.SetCommandResult(kPDFExportCmdBoss, test.fFailure == kCommandFails ? kFailure : kSuccess);
        fHost.SetClassMissing(kPDFExportCmdBoss, test.fFailure == kCommandMissing);
        fHost.SetCommandInterfaceMissing(IID_IPDFEXPORTPREFS, test.fFailure == kNoPreferences);
        fHost.SetCommandInterfaceMissing(IID_IOUTPUTFILE, test.fFailure == kNoOutputFile);
        fHost.SetCommandInterfaceMissing(IID_IOUTPUTPAGES, test.fFailure == kNoOutputPages);
        fHost.SetJobOptionsRejected(test.fFailure == kJobOptionsRejected);
        fHost.SetPackageResult(test.fFailure == kPackageFails ? kFailure : kSuccess);
        fHost.SetClassMissing(kPackageReportBoss, test.fFailure == kReportMissing);
        fHost.SetPackageReportResult(test.fFailure == kReportFails ? 0 : 1);
        sChoice.PageRange = test.fRange;
        sChoice.Package = test.fFailure == kPackageFails || test.fFailure == kReportMissing || test.fFailure == kReportFails;
        // The output folder is shared with the program's other tests: only
        // what this case's export leaves there is checked.
        GPathName output;
        GetRelvoxOutputFolder(GString(ExportTestSupport::cRelvox), output);
        const std::filesystem::path folder = RelvoxTestSupport::HostOf(output);
        const std::set<std::filesystem::path> before = EntriesBelow(folder);
        ClearShownErrors();
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        ASSERT_EQ(1u, ShownErrors().size());
        EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
        EXPECT_EQ(test.fText, ShownErrors()[0].Text);
        // The paths the export reserved and the host never wrote are given
        // back: no empty PDF, package folder or numbered folder stays.
        for (const std::filesystem::path& entry : EntriesBelow(folder)) {
            if (before.count(entry) == 0 && (std::filesystem::is_regular_file(entry) || entry.parent_path() == folder)) {
                EXPECT_FALSE(std::filesystem::is_empty(entry)) << entry;
            }
        }
    }
}

// With the user's language German and a German string file, the export's
// error box is German: its title, the frame and the error's text, the texts
// of the user-interface library too. A text of the file that does not read
// whole leaves its message whole in English.
TEST_F(ExportEndToEnd, WithAGermanStringFileTheErrorBoxIsGerman)
{
    const std::string folder = GTestSupport::TestFolder();
    GTestSupport::WriteContent(folder + "/DQPdeDE.lng",
                               "StringTable deDE UTF8Encoding\r\n"
                               "String 30060005, \"Fehler im Plug-in: %1\"\r\n"
                               "String 30060006, \"Kein PDF-Export-\x80"
                               "Befehl\"\r\n"
                               "String 30060007, \"Der PDF-Export-Befehl l\xC3\xA4sst sich nicht ausf\xC3\xBChren\"\r\n"
                               "String 30060014, \"Fehler beim Export an Relvox\"\r\n"
                               "String 11010032, \"Seiten\"\r\n"
                               "EndStringTable\r\n");
    // The plug-in's strings folder beside this program is shared with the
    // program's other tests: the pools read the German file from the test's
    // own folder.
    GStringPoolSupport::ReadStringFiles(GTestSupport::PathOf(folder), GString("DQP"), 0, 0, 0);
    GStringPool::TempLanguageForcer german(GString("deDE"));
    ASSERT_TRUE(german.WasForced());
    // The peer registers the Relvox; no job reaches it.
    ASSERT_NE(0, StartPeer("german", 0));
    const struct {
        const char* fName;
        const char* fRange;
        bool fCommandFails;
        bool fCommandMissing;
        const char* fText;
    } cCases[] = {
        {"command", "", true, false,
         "Fehler im Plug-in: Der PDF-Export-Befehl l\xC3\xA4sst sich nicht ausf\xC3\xBChren"},
        {"range", "2-4", false, false, "Fehler im Plug-in: Seiten"},
        {"damaged text", "", false, true, "Plug-in Error: PDF Export command not found"},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        fHost.SetDocuments(SimDocumentSet::Parse("document \"Flyer.indd\"\n  page 600 800\nfront \"Flyer.indd\"\n"));
        fHost.SetCommandResult(kPDFExportCmdBoss, test.fCommandFails ? kFailure : kSuccess);
        fHost.SetClassMissing(kPDFExportCmdBoss, test.fCommandMissing);
        sChoice.PageRange = test.fRange;
        ClearShownErrors();
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        ASSERT_EQ(1u, ShownErrors().size());
        EXPECT_EQ("Fehler beim Export an Relvox", ShownErrors()[0].Title);
        EXPECT_EQ(test.fText, ShownErrors()[0].Text);
    }
}

// A Relvox whose cache number is above 637639, or 666, gets its package as a
// "file" URL, which the printer processor takes as a package job.
TEST_F(ExportEndToEnd, APackageGoesAsAFileURLForTheCacheNumbersThatAskForIt)
{
    for (const char* cache : {"637640", "666"}) {
        SCOPED_TRACE(cache);
        const int peer = StartPeer(std::string("url") + cache, 2, true, {"--cache-number", cache});
        ASSERT_NE(0, peer);
        sChoice.Package = true;
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
        EXPECT_EQ(0, GTestSupport::WaitChild(peer));
        const std::string log = ReadHost(fLog);
        EXPECT_NE(std::string::npos, log.find("  JobPath: file:")) << log;
        EXPECT_NE(std::string::npos, log.find("Brochure%20Folder?isinddpkg=true\r\n")) << log;
        EXPECT_EQ(std::string::npos, log.find("Invalid job")) << log;
    }
}

// Exporting the document again into the same Relvox's folder puts the new
// PDF into a new numbered folder and its package beside it: the first PDF
// and package folder stay as they were, and both exports reach the printer
// processor with their own paths.
TEST_F(ExportEndToEnd, ASecondExportOfTheSameDocumentGoesIntoANewNumberedFolder)
{
    // A name no earlier export of this run has used.
    static int sRun = 0;
    const std::string name = "Leaflet " + std::to_string(++sRun);
    fHost.SetDocuments(SimDocumentSet::Parse("document \"" + name + ".indd\"\n"
                                             "  page 595.276 841.89\n  page 595.276 841.89\n  page 595.276 841.89\n"
                                             "front \"" + name + ".indd\"\n"));
    const int peer = StartPeer("twice", 4);
    ASSERT_NE(0, peer);
    sChoice.Package = true;
    sChoice.PageRange = "2-3";
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    sChoice.PageRange.clear();
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;

    ASSERT_EQ(2u, fHost.GetExports().size());
    ASSERT_EQ(2u, fHost.GetPackages().size());
    const std::string& first = fHost.GetExports()[0].OutputPath;
    const std::string& second = fHost.GetExports()[1].OutputPath;
    const std::string folder = first.substr(0, first.rfind('\\'));
    EXPECT_EQ(folder.size() - std::strlen("\\Demo Relvox"), folder.rfind("\\Demo Relvox")) << first;
    EXPECT_EQ(folder + "\\" + name + ".pdf", first);
    const std::string numbered = second.substr(0, second.rfind('\\'));
    EXPECT_EQ(folder, numbered.substr(0, numbered.rfind('\\')));
    const std::string number = numbered.substr(numbered.rfind('\\') + 1);
    EXPECT_EQ(5u, number.size());
    EXPECT_EQ(std::string::npos, number.find_first_not_of("0123456789")) << second;
    EXPECT_EQ(numbered + "\\" + name + ".pdf", second);
    const std::string package = name + " Folder";
    EXPECT_EQ(folder + "\\" + package, fHost.GetPackages()[0]->fFolder.GetPath().GetUTF8String());
    EXPECT_EQ(numbered + "\\" + package, fHost.GetPackages()[1]->fFolder.GetPath().GetUTF8String());
    // The first PDF still holds the first export's two pages.
    EXPECT_NE(std::string::npos, PdfInfo(first).find("Pages:           2\n"));
    EXPECT_NE(std::string::npos, PdfInfo(second).find("Pages:           3\n"));

    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ((std::vector<std::string>{first, folder + "\\" + package, second, numbered + "\\" + package}),
              JobPaths(ReadHost(fLog)));
}

// When no printer processor took the PDF job, its package job is not sent
// after it: the user sees one error box, and the sender waits for one job
// only, as for an export without a package.
TEST_F(ExportEndToEnd, NoPackageJobFollowsAPDFJobNoPrinterProcessorTook)
{
    ASSERT_NE(0, StartPeer("deaf package", 0, false));
    size_t polls[2] = {0, 0};
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "with package" : "without package");
        sChoice.Package = package;
        ClearShownErrors();
        GTestSupport::PauseRecorder pauses;
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        polls[package] = pauses.Pauses().size();
        ASSERT_EQ(1u, ShownErrors().size()) << ShownErrors().back().Text;
        EXPECT_EQ("Unable to automatically launch Relvox. Launch the Relvox manually and try again.",
                  ShownErrors()[0].Text);
    }
    EXPECT_EQ(1u, fHost.GetPackages().size());  // made by the host, and not sent
    EXPECT_NE(0u, polls[false]);
    EXPECT_EQ(polls[false], polls[true]);
}

// The Relvox's package could not be read when it was chosen (here: the
// package password was wrong then): the export stops with the job-options
// error before the host is asked to load job options it was never given.
TEST_F(ExportEndToEnd, ARequestWhosePackageCouldNotBeReadStopsBeforeTheHost)
{
    ASSERT_NE(0, StartPeer("unread package", 0));
    struct PasswordScope {
        PasswordScope() { SetRelvoxPackagePasswordSetting(GStringSupport::Scramble(GString("not the password"))); }
        ~PasswordScope() { SetRelvoxPackagePasswordSetting(GString()); }
    } wrongPassword;
    // The right password is back once the Relvox has been chosen.
    sChoice.Adjust = [](GPluginSettings&) { SetRelvoxPackagePasswordSetting(GString()); };
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Plug-in Error: Unable to read job options. Reselect the job options setting under the Printer tab and "
              "recreate the Relvox again.",
              ShownErrors()[0].Text);
    EXPECT_TRUE(fHost.GetExports().empty());
}

// Two hosts of the user export documents of one name at the same moment:
// each gets a PDF of its own, neither overwritten, and the printer
// processor receives two jobs, one for each PDF.
G_TEST_CHILD(ExportSameNameDocument)
{
    std::string document = "document \"Same Name.indd\"\n";
    for (int page = std::stoi(inArguments.at(0)); page > 0; --page)
        document += "  page 595.276 841.89\n";
    return RunHostExport(document + "front \"Same Name.indd\"\n", inArguments.at(1), inArguments.at(2));
}

TEST_F(ExportEndToEnd, TwoHostsExportingDocumentsOfOneNameAtOnceGetAPDFAndAJobEach)
{
    const int peer = StartPeer("same name", 2);
    ASSERT_NE(0, peer);
    const std::string go = StandInSupport::HostFile("same name go");
    std::remove(go.c_str());
    std::vector<pid_t> hosts;
    std::vector<std::string> ready;
    for (const char* pages : {"2", "3"}) {
        ready.push_back(StandInSupport::HostFile(std::string("same name ready ") + pages));
        std::remove(ready.back().c_str());
        hosts.push_back(GTestSupport::StartChild("ExportSameNameDocument", {pages, ready.back(), go}));
    }
    GTestSupport::ChildScope scope(hosts);
    // Both hosts are up before either exports.
    for (size_t host = 0; host < hosts.size(); ++host) {
        ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return !ReadHost(ready[host]).empty(); }, hosts[host]))
            << "host " << host << " did not come up";
    }
    std::ofstream(go) << "go";
    EXPECT_EQ((std::vector<int>{0, 0}), GTestSupport::WaitChildren(hosts));
    ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return JobPaths(ReadHost(fLog)).size() >= 2; }, peer))
        << ReadHost(fLog);
    const std::vector<std::string> paths = JobPaths(ReadHost(fLog));
    ASSERT_EQ(2u, paths.size());
    EXPECT_NE(paths[0], paths[1]);
    std::vector<std::string> pages;
    for (const std::string& path : paths) {
        const std::string info = PdfInfo(path);
        const size_t at = info.find("Pages:");
        pages.push_back(at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at));
    }
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ((std::vector<std::string>{"Pages:           2", "Pages:           3"}), pages);
}

// A printer processor that keeps the printer-processor link locked: the
// plug-in starts and answers its menus at once, the export ends with a
// message instead of a frozen host, and once the peer lets go the next
// export goes through.
TEST_F(ExportEndToEnd, APeerKeepingTheLinkLockedGetsTheUserAMessageAndTheNextExportGoesThrough)
{
    const std::string release = StandInSupport::HostFile("release");
    std::remove(release.c_str());  // left by an earlier run
    const int peer = StartPeerShowing("holder", 1, {"--hold-mutex", "--hold-until", StandInSupport::NativeOf(release)},
                                      "Holding");
    ASSERT_NE(0, peer);
    RestartPlugIn();
    const std::vector<SimActionState> states =
        fHost.RefreshActionStates({kGIDDQPExportDocumentActionID, kGIDDQPExportBookActionID});
    ASSERT_EQ(2u, states.size());
    EXPECT_TRUE(states[0].Enabled);
    EXPECT_TRUE(ShownErrors().empty());

    fHost.RunAction(kGIDDQPExportDocumentActionID);
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ("The printer-processor link has stayed locked for more than 3 seconds: either the printer processor does not "
              "respond, or a program of another user of this computer holds the link. If another user of this computer is "
              "exporting or printing, export again once that user has finished; otherwise restart the printer processor and "
              "export again.",
              ShownErrors()[0].Text);

    std::ofstream(release) << "go";
    ClearShownErrors();
    ASSERT_TRUE(PrinterLinkTestSupport::WaitFor(
        [&] { return StandInSupport::ReadHost(StandInSupport::HostFile("holder.out")).find("Let go") != std::string::npos; },
        peer));
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_TRUE(JobsInOrder(ReadHost(fLog), {"Brochure.pdf"})) << ReadHost(fLog);
}

// A printer processor of another version of the link: the user is told so,
// and the next export asks afresh and reaches a current printer processor.
TEST_F(ExportEndToEnd, APeerOfAnotherLinkVersionIsReportedAndTheNextExportTriesAgain)
{
    ASSERT_NE(0, StartPeerShowing("other", 1, {"--table-version", "2"}, "Table of version 2"));
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ("The printer processor speaks another version of the printer-processor link. Install a printer "
              "processor and a plug-in of the same version, then export again.",
              ShownErrors()[0].Text);

    fPeers.EndAll();
    ClearShownErrors();
    const int current = StartPeer("current", 1);
    ASSERT_NE(0, current);
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    EXPECT_EQ(0, GTestSupport::WaitChild(current));
    EXPECT_TRUE(JobsInOrder(ReadHost(fLog), {"Brochure.pdf"})) << ReadHost(fLog);
}

}  // namespace

}  // namespace ExportEndToEndTests
