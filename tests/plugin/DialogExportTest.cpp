// The export through the export dialog between real processes: the host
// simulator plays the host for the plug-in linked into this program, a
// simulated user acts on the real dialog (keys on the settings list, clicks,
// typed pages, Alt held and let go), and the printer-processor stand-in runs
// as its own program with two Relvoxes and logs the jobs it takes. Error
// boxes are the plug-in's own message boxes, read and answered by the
// simulated user. Pictures of the dialog's states, the boxes and the
// exported pages land in the program's picture folder.
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/GDict.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "io/GLockByFile.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GPreferences.h"
#include "io/GStringFileReader.h"
#include "io/GStringPool.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimExportChoice.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PdfPixels.h"
#include "tests/support/TestPictures.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "ui/GQUIWinWidget.h"

namespace {

const char* const cBrochure = "document \"Brochure.indd\"\n"
                              "  saved no\n"
                              "  page 595.276 841.89\n"
                              "  page 595.276 841.89\n"
                              "  page 419.528 595.276\n"
                              "front \"Brochure.indd\"\n";
const std::vector<std::string> cBothSettings = {"Demo Relvox", "Proof Relvox"};
const char* const cNotTaken = "Unable to automatically launch Relvox. Launch the Relvox manually and try again.";

class DialogExport : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        RelvoxTestSupport::ClearRegistry();
        RelvoxTestSupport::ClearOutputFolders();
        fHost.SetDocuments(SimDocumentSet::Parse(cBrochure));
        ASSERT_NE(nullptr, fHost.GetActionComponent());
    }
    void TearDown() override
    {
        fPeers.EndAll();
        RelvoxTestSupport::ClearRegistry();
        RelvoxTestSupport::ClearOutputFolders();
        PluginTest::TearDown();
    }
    // The stand-in with "Demo Relvox" and "Proof Relvox", listening (or only
    // registered) and ending after that many jobs; whether it came up.
    bool StartStandIn(const std::string& inName, int inJobs, bool inListen = true,
                      const std::vector<std::string>& inMore = std::vector<std::string>())
    {
        fLog = StandInSupport::HostFile(inName + ".log");
        std::vector<std::string> arguments = {"--relvox", "Demo Relvox", "--relvox", "Proof Relvox", "--log",
                                              StandInSupport::NativeOf(fLog), "--jobs", std::to_string(inJobs)};
        arguments.insert(arguments.end(), inMore.begin(), inMore.end());
        if (!inListen)
            arguments.push_back("--no-listen");
        fPeer = fPeers.StartListening(arguments, StandInSupport::HostFile(inName + ".out"));
        return fPeer != 0;
    }
    // Whether the stand-in ended well after its jobs.
    bool StandInEnded() const { return GTestSupport::WaitChild(fPeer) == 0; }
    std::string Log() const { return StandInSupport::ReadHost(fLog); }
    // The user's export of the front document through the dialog.
    void ExportDocument(const SimExportChoice& inChoice)
    {
        const int seen = fUser.GetDialogsSeen();
        fUser.WhenDialog(MakeExportSteps(inChoice, fSeen));
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_EQ(seen + 1, fUser.GetDialogsSeen());
        EXPECT_TRUE(fSeen.Failures.empty()) << fSeen.Failures.front();
        EXPECT_TRUE(fUser.GetProblems().empty()) << fUser.GetProblems().front();
    }
    std::string MessageBoxes() const
    {
        std::string text;
        for (const SimMessageBox& box : fUser.GetMessageBoxes())
            text += box.Title + ": " + box.Text + "\n";
        return text;
    }
    static SimExportChoice Choice(const char* inSetting, const char* inPages, int inPackage, const std::string& inPicture)
    {
        SimExportChoice choice;
        choice.PDFSetting = inSetting;
        choice.Pages = inPages;
        choice.Package = inPackage;
        choice.Picture = GTestSupport::PicturePath(QString::fromStdString(inPicture)).toStdString();
        return choice;
    }

    StandInSupport::StandInPeers fPeers;
    int fPeer = 0;
    std::string fLog;
    SimUser fUser;
    SimExportDialogSeen fSeen;
};

TEST_F(DialogExport, TheChosenRelvoxGetsThePagesTypedAndNoPackage)
{
    ASSERT_TRUE(StartStandIn("pages", 1));
    ExportDocument(Choice("Proof Relvox", "2-3", 0, "export-document-pages"));
    EXPECT_EQ(cBothSettings, fSeen.PDFSettings);
    EXPECT_TRUE(fSeen.AllPagesEnabled && fSeen.RangeEnabled && fSeen.RangeTextEnabled && fSeen.PackageShown);
    EXPECT_EQ("2-3", fSeen.RangeTyped);
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ((std::vector<int32_t>{2, 3}), fHost.GetExports()[0].Pages);
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);

    ASSERT_TRUE(StandInEnded());
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("\\Proof Relvox\\Brochure.pdf\r\n  PrinterName: Proof Relvox\r\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Brochure Folder")) << log;
}

TEST_F(DialogExport, WithThePackageBoxCheckedThePackageFollowsThePDF)
{
    ASSERT_TRUE(StartStandIn("package", 2));
    ExportDocument(Choice("Demo Relvox", "", 1, "export-document-package"));
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), fHost.GetExports()[0].Pages);
    EXPECT_EQ(1u, fHost.GetPackages().size());

    ASSERT_TRUE(StandInEnded());
    const std::string log = Log();
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(log, {"Brochure.pdf", "Brochure Folder"})) << log;
    EXPECT_NE(std::string::npos, log.find("PrinterName: Demo Relvox")) << log;
}

// A root whose file system stores no extended attributes (exFAT, NFSv3,
// CIFS without them): the PDF and its package go as on any other, and
// nothing is told.
TEST_F(DialogExport, ARootWithoutExtendedAttributesExportsAsAnyOther)
{
    ASSERT_TRUE(StartStandIn("without-extended-attributes", 2));
    Win32Shim::FailCallsFrom("ExtendedAttributes", 1, ERROR_NOT_SUPPORTED);
    ExportDocument(Choice("Demo Relvox", "", 1, "export-document-without-extended-attributes"));
    const bool refused = Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(refused) << "no extended attribute was refused";
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_EQ(kSuccess, fHost.GetExports()[0].Result);
    ASSERT_EQ(1u, fHost.GetPackages().size());
    ASSERT_TRUE(StandInEnded());
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf", "Brochure Folder"})) << Log();
}

// A printer processor that ends after the PDF's job leaves the package's job
// untaken: the box says that the PDF reached the Relvox and why its package
// did not, never that nothing was sent.
TEST_F(DialogExport, APackageNotTakenAfterItsPDFIsToldAsSuch)
{
    ASSERT_TRUE(StartStandIn("package not taken", 1));
    ExportDocument(Choice("Demo Relvox", "", 1, "export-document-package-not-taken"));
    ASSERT_TRUE(StandInEnded());
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf"})) << Log();
    EXPECT_EQ(std::string::npos, Log().find("Brochure Folder")) << Log();
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox error", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ(std::string("The PDF reached the Relvox; its package did not.\n") + cNotTaken,
              fUser.GetMessageBoxes()[0].Text);
}

// The package's job waits in the queue of a printer processor that took the
// PDF's, and another holder keeps that queue locked past the take-back's
// bound: whether the printer processor took the package is not known, and it
// does take it once the lock goes. The box says that the PDF reached the
// Relvox and that the package's fate is not known, never that the package
// did not reach it. The stand-in reads its queue only every 5 seconds, so the
// package waits for it; the link's waits are shortened and the send's pauses
// let no time pass, but for the PDF's wait, which lasts until the stand-in
// took the PDF.
TEST_F(DialogExport, APackageThatMayHaveReachedTheRelvoxAfterItsPDFIsNotToldAsNotSent)
{
    const PrinterLinkTestSupport::LinkWaitsScope waits(1, 1);
    ASSERT_TRUE(StartStandIn("package fate unknown", 2, true, {"--slow"}));
    std::atomic<bool> held(false), release(false), holdFailed(false);
    std::thread holder;
    // The holder: another thread of this process, whose lock the sender's
    // thread does not share. It keeps the queue open once it lets go of its
    // lock, as a receiver that held the lock does, until the stand-in took
    // the package.
    const auto holdTheQueue = [&] {
        try {
            GTable<int32_t> numbers;
            int32_t session = PrinterLinkTestSupport::CurrentSession();
            GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(fPeer, session, numbers);
            if (numbers.GetCount() != 1) {
                holdFailed = true;
                return;
            }
            GPPIPCMessageQueue queue(session, fPeer, numbers[0]);
            {
                GPPIPCMessageQueue::Locker lock(queue);
                held = true;
                GTestSupport::WaitFor([&] { return release.load(); });
            }
            PrinterLinkTestSupport::WaitFor(
                [&] {
                    return ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf", "Brochure Folder"});
                },
                fPeer);
        } catch (const GException&) {
            holdFailed = true;
        }
    };
    bool pdfTaken = false;
    int packagePauses = 0;
    {
        GTestSupport::PauseRecorder pauses;
        pauses.onPause = [&](int32_t inMilliseconds) {
            if (inMilliseconds != GPPIPCManager::cSendPoll || holder.joinable())
                return;
            if (!pdfTaken) {
                pdfTaken = PrinterLinkTestSupport::WaitFor(
                    [&] { return ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf"}); }, fPeer);
                return;
            }
            // The package's wait, at its last pause: the take-back comes next.
            if (++packagePauses < GPPIPCManager::cSendBudget / GPPIPCManager::cSendPoll + 1)
                return;
            holder = std::thread(holdTheQueue);
            EXPECT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return held || holdFailed; }));
        };
        ExportDocument(Choice("Demo Relvox", "", 1, "export-document-package-fate-unknown"));
    }
    // The stand-in takes the package once the queue's lock is free.
    release = true;
    if (holder.joinable())
        holder.join();
    EXPECT_TRUE(pdfTaken);
    EXPECT_TRUE(held && !holdFailed);
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox error", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ("The PDF reached the Relvox; whether its package did is not known.\n"
              "The printer processor has not told whether it took the job: it kept the printer-processor link "
              "locked while the job waited for it, so the job may already have reached it. Look for the job in the "
              "printer processor before you export again.",
              fUser.GetMessageBoxes()[0].Text);
    ASSERT_TRUE(StandInEnded());
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf", "Brochure Folder"})) << Log();
}

// The user's box when no printer processor took the job: the plug-in's own
// message box, over the host, answered with OK; the export itself was done.
TEST_F(DialogExport, WhenNoPrinterProcessorListensTheUserSeesTheErrorBox)
{
    ASSERT_TRUE(StartStandIn("deaf", 0, false));
    fUser.SetMessageBoxPictures(QDir(GTestSupport::PictureFolder()).filePath(QStringLiteral("not-taken message-box")));
    ExportTestSupport::ExportWithoutWaitingForTheDeafPeer(
        [&] { ExportDocument(Choice("Demo Relvox", "1", 0, "export-document-not-taken")); });
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    const SimMessageBox& box = fUser.GetMessageBoxes()[0];
    EXPECT_EQ("Export to Relvox error", box.Title);
    EXPECT_EQ(cNotTaken, box.Text);
    EXPECT_FALSE(box.Picture.empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(DialogExport, HoldingAltRemovesTheChosenRelvoxAndLettingGoRestoresOK)
{
    ASSERT_TRUE(StartStandIn("remove", 1));
    struct Seen {
        std::string ButtonWithAlt;
        std::vector<std::string> AfterRemoval;
        bool StillOpen = false;
        std::string ButtonAfterAlt;
    } seen;
    fUser.WhenDialog([&](QWidget* inDialog) {
        QAbstractButton* ok = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        SimUser::Choose(inDialog, "mPDFSettings", "Demo Relvox");
        SimUser::PressAlt(inDialog);
        seen.ButtonWithAlt = ok->text().toStdString();
        GTestSupport::SavePicture(inDialog, QStringLiteral("export-dialog-alt-remove"));
        SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
        QComboBox* list = inDialog->findChild<QComboBox*>("mPDFSettings");
        for (int index = 0; index < list->count(); ++index)
            seen.AfterRemoval.push_back(list->itemText(index).toStdString());
        seen.StillOpen = inDialog->isVisible();
        SimUser::ReleaseAlt(inDialog);
        seen.ButtonAfterAlt = ok->text().toStdString();
        GTestSupport::SavePicture(inDialog, QStringLiteral("export-dialog-after-remove"));
        SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
    });
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(fUser.GetProblems().empty());
    EXPECT_EQ("Remove", seen.ButtonWithAlt);
    EXPECT_EQ((std::vector<std::string>{"Proof Relvox"}), seen.AfterRemoval);
    EXPECT_TRUE(seen.StillOpen);
    EXPECT_EQ("OK", seen.ButtonAfterAlt);
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    GTable<GString> listed;
    ListRelvoxes(listed);
    ASSERT_EQ(1, listed.GetCount());
    EXPECT_EQ("Proof Relvox", GTestSupport::Utf8Of(listed[0]));

    ASSERT_TRUE(StandInEnded());
    EXPECT_NE(std::string::npos, Log().find("PrinterName: Proof Relvox")) << Log();
}

// Relvox names with the characters the registry's text escapes, registered
// by the stand-in: each name the registry takes is listed, chosen and sent
// under that very name; one it cannot keep (a line break) is refused as the
// stand-in registers it, which says so, and is never listed.
TEST_F(DialogExport, EveryNameTheRegistryTakesIsSentUnderThatVeryName)
{
    const struct {
        const char* fLabel;
        std::string fName;
        bool fTaken;
    } cNames[] = {
        {"tab", "Tab\tRelvox", true},
        {"backslash before a quote", "Back\\\"slash", true},
        {"quotes", "\"Quoted\" \"PrinterName\"", true},
        {"quote R backslash n", "\"R\\n", true},
        {"line feed", "Evil\"\n\"PrinterName\" \"Other", false},
        {"carriage return", "Carriage\rReturn", false},
    };
    std::vector<std::string> arguments;
    std::vector<std::string> taken;
    for (const auto& test : cNames) {
        arguments.insert(arguments.end(), {"--relvox", test.fName});
        if (test.fTaken)
            taken.push_back(test.fName);
    }
    fLog = StandInSupport::HostFile("names.log");
    const std::string output = StandInSupport::HostFile("names.out");
    arguments.insert(arguments.end(), {"--log", StandInSupport::NativeOf(fLog), "--jobs", std::to_string(taken.size())});
    fPeer = fPeers.StartListening(arguments, output);
    ASSERT_NE(0, fPeer);
    const std::string told = StandInSupport::ReadHost(output);

    for (const auto& test : cNames) {
        SCOPED_TRACE(test.fLabel);
        const std::string refusal = "Relvox not registered: The Relvox \"" + test.fName + "\" cannot be registered: ";
        EXPECT_EQ(!test.fTaken, told.find(refusal) != std::string::npos) << told;
        if (!test.fTaken)
            continue;
        fSeen = SimExportDialogSeen();
        ExportDocument(Choice(test.fName.c_str(), "1", 0, std::string("export-dialog name with ") + test.fLabel));
        std::vector<std::string> listed = fSeen.PDFSettings;
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = taken;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, listed);
    }
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(taken.size(), fHost.GetExports().size());
    ASSERT_TRUE(StandInEnded());
    const std::string log = Log();
    for (const std::string& name : taken)
        EXPECT_NE(std::string::npos, log.find("\r\n  PrinterName: " + name + "\r\n")) << log;
}

// A Relvox an earlier version registered with a line break in its name (the
// registry's text gives it back with CR LF) is chosen and sent under the
// name the registry gives.
TEST_F(DialogExport, ARelvoxRegisteredWithALineBreakBeforeIsSentUnderItsName)
{
    ASSERT_TRUE(StartStandIn("line break", 1));
    const GPathName package = RelvoxTestSupport::MakePackage(
        GTestSupport::TestFolder(), "line-break",
        {{"PrinterFiles/x.joboptions", "<< /Name (Line break) >>"},
         {"Project/Project.prefs", RelvoxTestSupport::ProjectPrefs({})}});
    {
        GPathName path;
        GPPRegistry::GetPathName(path);
        GPrefSharedFileModule registry(path, GUnicodeEncoding::GetInstance());
        GPrefSharedFileUpdate update(registry);
        GDict<GBuffer, GString> actor;
        actor.Set(GBuffer("ActorName"), GString("Old\nRelvox"));
        actor.Set(GBuffer("ApplicationPath"),
                  (GPPRegistry::GetCacheFolder() / GPathName("812/app.exe")).GetCrossPlatformString());
        actor.Set(GBuffer("ContextFilePath"), package.GetCrossPlatformString());
        actor.Set(GBuffer("IsPlugin"), GString("true"));
        GString text;
        actor.WriteText(text);
        registry.Set(GBuffer("PrinterProcessorRegistry"), GBuffer("0a1b"), text);
        registry.FlushPrefs();
    }
    ExportDocument(Choice("Old\nRelvox", "1", 0, "export-dialog name with a line break"));
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_TRUE(StandInEnded());
    EXPECT_NE(std::string::npos, Log().find("\r\n  PrinterName: Old\r\nRelvox\r\n")) << Log();
}

// Another program of the family writes the registry in the ANSI code page
// (1252), without a mark: a Relvox named with an accent is offered under its
// name, chosen and sent to.
TEST_F(DialogExport, ARelvoxOfARegistryInTheAnsiCodePageIsOfferedAndSentUnderItsName)
{
    ASSERT_TRUE(StartStandIn("ansi registry", 1));
    const std::string name = "Relvox Caf\xC3\xA9";
    const GPathName package = RelvoxTestSupport::MakePackage(
        GTestSupport::TestFolder(), "ansi-registry",
        {{"PrinterFiles/x.joboptions", "<< /Name (Cafe) >>"},
         {"Project/Project.prefs", RelvoxTestSupport::ProjectPrefs({})}});
    GPPActorInfo info;
    info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName("812/app.exe");
    info.fContextFilePath = package;
    info.fRelvoxName = GStringTestSupport::UTF8(name);
    info.fIsPlugin = true;
    ASSERT_TRUE(GPPRegistry().AddActor(info.fRelvoxName, info));
    {
        GPathName path;
        GPPRegistry::GetPathName(path);
        GPrefSharedFileModule registry(path, GPlatformEncoding::GetInstance());
        GPrefSharedFileUpdate update(registry);
        registry.SetDirty(true);
        registry.FlushPrefs();
        const std::string bytes = GTestSupport::ReadContent(GTestSupport::Utf8Of(path.GetCrossPlatformString()));
        ASSERT_NE(std::string::npos, bytes.find("Relvox Caf\xE9")) << bytes;
        ASSERT_EQ("#BEGINPREFS\r\n", bytes.substr(0, 13));
    }

    ExportDocument(Choice(name.c_str(), "1", 0, "export-dialog Relvox of an ANSI registry"));
    EXPECT_NE(fSeen.PDFSettings.end(), std::find(fSeen.PDFSettings.begin(), fSeen.PDFSettings.end(), name));
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    ASSERT_TRUE(StandInEnded());
    EXPECT_NE(std::string::npos, Log().find("\r\n  PrinterName: " + name + "\r\n")) << Log();
}

// A book's dialog: the page choice is off, and OK sends the book.
TEST_F(DialogExport, ABooksDialogOffersNoPageChoiceAndOKSendsTheBook)
{
    fHost.SetDocuments(SimDocumentSet::Parse(ExportTestSupport::CatalogueWith("active-book \"Catalogue.indb\"\n")));
    ASSERT_TRUE(StartStandIn("book", 1));
    fUser.WhenDialog(MakeExportSteps(Choice("Proof Relvox", "", 0, "export-dialog-book"), fSeen));
    fHost.RunAction(kGIDDQPExportBookActionID);
    EXPECT_EQ(1, fUser.GetDialogsSeen());
    EXPECT_TRUE(fSeen.Failures.empty());
    EXPECT_FALSE(fSeen.AllPagesEnabled);
    EXPECT_FALSE(fSeen.RangeEnabled);
    EXPECT_FALSE(fSeen.RangeTextEnabled);
    EXPECT_TRUE(fSeen.PackageShown);
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ("Catalogue.indb", fHost.GetExports()[0].BookName);
    EXPECT_TRUE(fHost.GetExports()[0].AllDocuments);
    ASSERT_TRUE(StandInEnded());
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(Log(), {"Catalogue.pdf"})) << Log();
    EXPECT_NE(std::string::npos, Log().find("PrinterName: Proof Relvox")) << Log();
}

// The bleed, slug, spreads and marks the user picks in the dialog's options
// reach the host's preferences and show on the exported page (pixels read
// back by an independent reader, 2 pixels a point), whose trim and bleed
// boxes (read by qpdf) say where the page is. The brochure's pages 2
// and 3 are 595 and 420 points wide; the marks' band (the offset and 18 points) puts the
// page's edge 24 points in with an offset of 6, 18 with none.
TEST_F(DialogExport, TheAdjustmentsPickedInTheDialogShowOnTheExportedPage)
{
    enum Look { kContent, kSlug, kInk, kWhite, kCyan, kText };
    struct Probe {
        double X, Y;
        Look Expected;
    };
    const struct {
        const char* Name;
        const char* Pages;
        const char* Bleed;
        std::vector<std::string> Boxes;
        const char* Weight;
        const char* Offset;
        std::vector<std::string> Ops;
        double Width;
        std::vector<Probe> Probes;
        PdfBox TrimBox, BleedBox;
    } cCases[] = {
        {"bleed and marks at an offset",
         "2",
         "9",
         {"mCrop", "mRegistration", "mColorBars", "mPageInfo"},
         "0.50 pt",
         "6",
         {"157", "141=0", "91=9", "93=9", "97=9", "95=9", "30=1", "31=1", "32=1", "33=1", "34=6", "88=0.5"},
         595.276 + 48,
         {{18, 400, kContent},
          {12, 400, kWhite},
          {9, 24, kInk},
          {318, 9, kInk},
          {28, 9, kCyan},
          {9, 400, kWhite},
          {24, 24 + 841.89 + 11, kText}},
         {24, 24, 619.276, 865.89},
         {15, 15, 628.276, 874.89}},
        {"a spread with slug and bleed marks",
         "2-3",
         "6",
         {"mBleedMarks", "mSlugArea", "mPrintSpreads"},
         "0.50 pt",
         "",
         {"157", "141=0", "91=6", "93=6", "97=6", "95=6", "143=1", "5=1", "29=1", "88=0.5"},
         595.276 + 419.528 + 36,
         {{14, 400, kContent}, {7, 400, kSlug}, {1, 400, kWhite}, {613, 400, kContent}, {5, 12, kInk}, {1, 18, kWhite}},
         {18, 18, 1032.804, 859.89},
         {12, 12, 1038.804, 865.89}},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        ASSERT_TRUE(StartStandIn("adjusted", 1));
        SimExportChoice choice = Choice("Demo Relvox", test.Pages, 0, std::string("export-dialog ") + test.Name);
        choice.Bleed = test.Bleed;
        choice.Boxes = test.Boxes;
        choice.Weight = test.Weight;
        choice.Offset = test.Offset;
        const size_t before = fHost.GetExports().size();
        ExportDocument(choice);
        ASSERT_EQ(before + 1, fHost.GetExports().size());
        const SimExportRecord& record = fHost.GetExports().back();
        EXPECT_EQ(test.Ops, record.PreferenceOps);

        std::string portable = record.OutputPath;
        std::replace(portable.begin(), portable.end(), '\\', '/');
        const std::string pdf = GTestSupport::LinuxOf(portable);
        EXPECT_EQ(1, PdfPixels::PageCount(pdf));
        const PdfPixels page(pdf, 1, 2);
        ASSERT_FALSE(page.IsNull());
        GTestSupport::SavePicture(page.Image(), QStringLiteral("exported-page ") + QString::fromUtf8(test.Name));
        EXPECT_NEAR(test.Width, page.Width(), 1);
        for (const Probe& probe : test.Probes) {
            const bool shown = probe.Expected == kContent ? page.Is(probe.X, probe.Y, QColor(120, 170, 230))
                               : probe.Expected == kSlug  ? page.Is(probe.X, probe.Y, QColor(255, 236, 160))
                               : probe.Expected == kInk   ? page.HasInk(probe.X, probe.Y)
                               : probe.Expected == kCyan  ? page.Is(probe.X, probe.Y, Qt::cyan)
                               : probe.Expected == kText  ? page.InkIn(probe.X, probe.Y, 60, 7) > 10
                                                          : page.IsWhite(probe.X, probe.Y);
            EXPECT_TRUE(shown) << "look " << probe.Expected << " at " << probe.X << ", " << probe.Y;
        }
        const std::vector<PdfPageBoxes> boxes = PdfPixels::DeclaredPageBoxes(pdf);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_TRUE(test.TrimBox.Near(boxes[0].Trim, 0.001)) << "TrimBox " << boxes[0].Trim;
        EXPECT_TRUE(test.BleedBox.Near(boxes[0].Bleed, 0.001)) << "BleedBox " << boxes[0].Bleed;
        ASSERT_TRUE(StandInEnded());
    }
}

// A Relvox package's page adjustments fill the dialog's panel; left alone,
// they are what the export asks the host for.
TEST_F(DialogExport, ThePackagesPageAdjustmentsReachTheExportThroughTheDialog)
{
    ASSERT_TRUE(StartStandIn("defaults", 1, true,
                             {"--adjust", "BleedChoice=BleedValueSet", "--adjust", "BleedTopValue=9.000000", "--adjust",
                              "Trim=true", "--adjust", "PageInfo=true", "--adjust", "MarkWeight=MarkWeight0125",
                              "--adjust", "MarkOffset=4.000000"}));
    SimExportChoice choice = Choice("Demo Relvox", "", 0, "export-dialog-package-defaults");
    choice.ShowOptions = true;
    ExportDocument(choice);
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ((std::vector<std::string>{"157", "141=0", "91=9", "93=9", "97=9", "95=9", "30=1", "33=1", "34=4",
                                        "88=0.125"}),
              fHost.GetExports()[0].PreferenceOps);
    ASSERT_TRUE(StandInEnded());
}

// An offset of none, typed in any form the box reads, replaces the package's
// 6 points: the export asks the host for no offset (no operation 34); left
// alone, the package's offset is asked for.
TEST_F(DialogExport, AnOffsetOfNoneTypedInAnyFormClearsThePackagesOffset)
{
    const std::vector<std::string> typings = {"", "0", "0 mm", "0.0", "0 pt"};
    ASSERT_TRUE(StartStandIn("no offset", int(typings.size()), true,
                             {"--adjust", "Trim=true", "--adjust", "MarkOffset=6.000000"}));
    for (const std::string& typed : typings) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        SimExportChoice choice =
            Choice("Demo Relvox", "", 0, "export-dialog offset " + (typed.empty() ? "left alone" : typed));
        choice.ShowOptions = true;
        choice.Offset = typed;
        const size_t before = fHost.GetExports().size();
        ExportDocument(choice);
        ASSERT_EQ(before + 1, fHost.GetExports().size());
        const std::vector<std::string> offset = typed.empty() ? std::vector<std::string>{"34=6"} : std::vector<std::string>{};
        std::vector<std::string> expected = {"157", "30=1"};
        expected.insert(expected.end(), offset.begin(), offset.end());
        expected.push_back("88=0.25");
        EXPECT_EQ(expected, fHost.GetExports().back().PreferenceOps);
        EXPECT_EQ(kSuccess, fHost.GetExports().back().Result);
    }
    EXPECT_TRUE(fUser.GetMessageBoxes().empty()) << MessageBoxes();
    ASSERT_TRUE(StandInEnded());
    EXPECT_EQ(typings.size(), ExportTestSupport::JobPaths(Log()).size()) << Log();
}

// An offset the export cannot use, typed and OK clicked: the dialog stays
// open with the text in the box and the focus on it, and the plug-in's box
// says which box and why; nothing is exported.
TEST_F(DialogExport, AnOffsetThatCannotBeUsedKeepsTheDialogOpenAndSaysWhy)
{
    ASSERT_TRUE(StartStandIn("offset refused", 0));
    fUser.SetMessageBoxPictures(QDir(GTestSupport::PictureFolder()).filePath(QStringLiteral("offset-refused message-box")));
    const struct {
        const char* Typed;
        const char* Told;
    } cCases[] = {
        {"-1 mm", "The Offset amount \"-1 mm\" cannot be used. An amount cannot be below 0."},
        {"7 in", "The Offset amount \"7 in\" cannot be used. The largest amount is 432 pt."},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Typed);
        struct {
            bool StillOpen = false;
            std::string Focus;
            std::string Shown;
        } seen;
        const size_t boxes = fUser.GetMessageBoxes().size();
        fUser.WhenDialog([&](QWidget* inDialog) {
            SimExportChoice choice = Choice("Demo Relvox", "", 0, "");
            choice.Offset = test.Typed;
            MakeExportSteps(choice, fSeen)(inDialog);  // ends with a click on OK
            seen.StillOpen = inDialog->isVisible();
            seen.Focus = inDialog->focusWidget() ? inDialog->focusWidget()->objectName().toStdString() : "";
            seen.Shown = SimUser::Find(inDialog, "mOffset")->property("text").toString().toStdString();
            GTestSupport::SavePicture(inDialog, QStringLiteral("export-dialog offset refused ") + test.Typed);
            SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel);
        });
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_TRUE(fSeen.Failures.empty()) << fSeen.Failures.front();
        EXPECT_TRUE(fUser.GetProblems().empty()) << fUser.GetProblems().front();
        EXPECT_TRUE(seen.StillOpen);
        EXPECT_EQ("mOffset", seen.Focus);
        EXPECT_EQ(test.Typed, seen.Shown);
        ASSERT_EQ(boxes + 1, fUser.GetMessageBoxes().size()) << MessageBoxes();
        const SimMessageBox& box = fUser.GetMessageBoxes().back();
        EXPECT_EQ("Export as Kalvered PDF error", box.Title);
        EXPECT_EQ(test.Told, box.Text);
        EXPECT_FALSE(box.Picture.empty());
    }
    EXPECT_TRUE(fHost.GetExports().empty());
    EXPECT_TRUE(Log().empty()) << Log();
}

// ---- A German string file with an entry not translated yet ------------------------

// The German texts of the boxes below, in a file the user's language reads.
const struct {
    int32_t fID;
    const char* fText;
} cGermanTexts[] = {
    {30060003, "Relvox startet nicht von selbst. Starten Sie es und exportieren Sie erneut."},
    {30060014, "Fehler beim Export an Relvox"},
    {30060102, "Der Betrag %1 \\\"%2\\\" geht nicht. %3"},
    {30060104, "Ein Betrag ist nie kleiner als 0."},
};

struct EmptyEntryCase {
    const char* fName;
    int32_t fEmptyID;     // written as "", the way translation tools leave a text not translated
    const char* fOffset;  // typed into the offset box; null: the export goes to a Relvox nobody listens for
    const char* fTitle;
    const char* fText;
};

void PrintTo(const EmptyEntryCase& inCase, std::ostream* outStream)
{
    *outStream << "entry " << inCase.fEmptyID << " empty";
}

const EmptyEntryCase cEmptyEntryCases[] = {
    {"Title", 30060014, nullptr, "Export to Relvox error",
     "Relvox startet nicht von selbst. Starten Sie es und exportieren Sie erneut."},
    {"Text", 30060003, nullptr, "Fehler beim Export an Relvox", cNotTaken},
    // A message whose texts are not all German is shown whole in English.
    {"ReasonInAMessage", 30060104, "-1 mm", "Export as Kalvered PDF error",
     "The Offset amount \"-1 mm\" cannot be used. An amount cannot be below 0."},
};

class DialogExportWithAnEmptyEntry : public DialogExport, public testing::WithParamInterface<EmptyEntryCase> {
protected:
    // The German table is this test's own: read from its file alone, and
    // gone after it.
    void SetUp() override
    {
        DialogExport::SetUp();
        GStringPool::DeleteLanguage(GString("deDE"));
    }
    void TearDown() override
    {
        GStringPool::DeleteLanguage(GString("deDE"));
        DialogExport::TearDown();
    }
};

// The user's language is German and its string file leaves one entry of the
// box empty: the box shows that text in English, never an empty title, text
// or reason.
TEST_P(DialogExportWithAnEmptyEntry, ShowsTheEnglishTextInItsPlace)
{
    const EmptyEntryCase& row = GetParam();
    std::string content = "StringTable deDE UTF8Encoding\r\n";
    for (const auto& text : cGermanTexts)
        content += "String " + std::to_string(text.fID) + ", \"" + (text.fID == row.fEmptyID ? "" : text.fText) +
                   "\"\r\n";
    content += "EndStringTable\r\n";
    const std::string file = GTestSupport::TestFolder() + "/DQPdeDE.lng";
    GTestSupport::WriteContent(file, content);
    GStringFileReader(GTestSupport::PathOf(file)).ParseStringFile();
    GStringPool::TempLanguageForcer german(GString("deDE"));
    ASSERT_TRUE(german.WasForced());

    ASSERT_TRUE(StartStandIn("empty entry", 0, false));
    if (row.fOffset) {
        fUser.WhenDialog([&](QWidget* inDialog) {
            SimExportChoice choice = Choice("Demo Relvox", "", 0, "");
            choice.Offset = row.fOffset;
            MakeExportSteps(choice, fSeen)(inDialog);  // ends with a click on OK
            SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel);
        });
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_TRUE(fHost.GetExports().empty());
    } else {
        ExportTestSupport::ExportWithoutWaitingForTheDeafPeer(
            [&] { ExportDocument(Choice("Demo Relvox", "1", 0, "")); });
    }
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ(row.fTitle, fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ(row.fText, fUser.GetMessageBoxes()[0].Text);
}

INSTANTIATE_TEST_SUITE_P(Entries, DialogExportWithAnEmptyEntry, testing::ValuesIn(cEmptyEntryCases),
                         [](const testing::TestParamInfo<EmptyEntryCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// The job options taken out of the chosen Relvox's package are gone when OK
// is clicked (another program emptied the temporary folder meanwhile): the
// host cannot load them, the user is told, and nothing is sent.
TEST_F(DialogExport, JobOptionsGoneFromTheTemporaryFolderAreToldAndNothingIsSent)
{
    ASSERT_TRUE(StartStandIn("temporary emptied", 0));
    const std::string temporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
    size_t removed = 0;
    fUser.WhenDialog([&](QWidget* inDialog) {
        SimUser::Choose(inDialog, "mPDFSettings", QStringLiteral("Proof Relvox"));
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            removed += std::filesystem::remove_all(entry.path());
        SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
    });
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(fUser.GetProblems().empty()) << fUser.GetProblems().front();
    EXPECT_NE(0u, removed);
    EXPECT_EQ(1u, fHost.GetLog().CallsOf("LoadJobOptions").size());
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox error", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ("Plug-in Error: Unable to read job options. Reselect the job options setting under the Printer tab and "
              "recreate the Relvox again.",
              fUser.GetMessageBoxes()[0].Text);
    EXPECT_TRUE(fHost.GetExports().empty());
    EXPECT_TRUE(Log().empty()) << Log();
}

// The plug-in's preference file made read-only while the host runs, and made
// writable again when it goes.
class ReadOnlyWhileAlive {
public:
    explicit ReadOnlyWhileAlive(const GPathName& inFile) : fFile(GTestSupport::ApiOf(inFile))
    {
        fMade = SetFileAttributesW(fFile.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
    }
    ~ReadOnlyWhileAlive() { SetFileAttributesW(fFile.c_str(), FILE_ATTRIBUTE_NORMAL); }
    ReadOnlyWhileAlive(const ReadOnlyWhileAlive&) = delete;
    ReadOnlyWhileAlive& operator=(const ReadOnlyWhileAlive&) = delete;
    bool IsMade() const { return fMade; }

private:
    std::u16string fFile;
    bool fMade = false;
};

// Both Relvoxes, each with a package of its own.
void AddBothRelvoxes()
{
    const std::string folder = GTestSupport::TestFolder();
    for (const std::string& name : cBothSettings)
        RelvoxTestSupport::AddRelvox(name,
                                     RelvoxTestSupport::MakePackage(folder, name, {{"PrinterFiles/x.joboptions", "<< >>"}}),
                                     name.c_str());
}

// The chosen Relvox's package is taken out into a new folder in the
// temporary folder. When the system refuses that folder, the user reads at
// once why and which folder, and no export can be started with that Relvox.
TEST_F(DialogExport, AnExtractionFolderTheSystemRefusesIsToldWithTheReasonAndTheFolder)
{
    AddBothRelvoxes();
    uint64_t tries = 0;
    bool canSend = true;
    fUser.WhenDialog([&](QWidget* inDialog) {
        // The dialog came with one Relvox's package taken out; the user
        // chooses the other one.
        QComboBox* list = qobject_cast<QComboBox*>(SimUser::Find(inDialog, "mPDFSettings"));
        ASSERT_NE(nullptr, list);
        const QString other = list->currentIndex() == 0 ? list->itemText(1) : list->itemText(0);
        Win32Shim::FailCall("CreateDirectoryW", 1, ERROR_WRITE_PROTECT);
        EXPECT_TRUE(SimUser::Choose(inDialog, "mPDFSettings", other));
        tries = Win32Shim::GetCallCount("CreateDirectoryW");
        Win32Shim::EndCallFaults();
        canSend = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel);
    });
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_EQ(1u, tries);
    EXPECT_FALSE(canSend);
    EXPECT_TRUE(fHost.GetExports().empty());
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox error", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ(GTestSupport::AsciiOf(GFileSystem::GetSpecialPath(-2).GetNativePathString()) +
                  ": The media is write protected.",
              fUser.GetMessageBoxes()[0].Text);
}

// A temporary folder that refuses every extraction folder (a full or
// write-protected disk): the dialog opens telling why, once; choosing
// another Relvox, and the first again, meets the same cause, which is not
// told again, and OK stays off.
TEST_F(DialogExport, ACauseEveryPackageMeetsIsToldOnceInTheDialog)
{
    AddBothRelvoxes();
    bool canSend = true;
    fUser.WhenDialog([&](QWidget* inDialog) {
        QComboBox* list = qobject_cast<QComboBox*>(SimUser::Find(inDialog, "mPDFSettings"));
        ASSERT_NE(nullptr, list);
        const QString first = list->currentText();
        const QString other = list->currentIndex() == 0 ? list->itemText(1) : list->itemText(0);
        EXPECT_TRUE(SimUser::Choose(inDialog, "mPDFSettings", other));
        EXPECT_TRUE(SimUser::Choose(inDialog, "mPDFSettings", first));
        canSend = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel);
    });
    Win32Shim::FailCallsFrom("CreateDirectoryW", 1, ERROR_WRITE_PROTECT);
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_LE(3u, Win32Shim::GetCallCount("CreateDirectoryW"));
    Win32Shim::EndCallFaults();
    EXPECT_EQ(1, fUser.GetDialogsSeen());
    EXPECT_FALSE(canSend);
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ(GTestSupport::AsciiOf(GFileSystem::GetSpecialPath(-2).GetNativePathString()) +
                  ": The media is write protected.",
              fUser.GetMessageBoxes()[0].Text);
}

// A preference file that refuses to be written keeps nothing of the export
// through the dialog from happening: the package's extraction folder, the
// settings' preset copy and the dialog's own choices go unsaved, and once
// the export is over the user reads one box that names the file and says
// why.
TEST_F(DialogExport, APreferenceFileThatRefusesWritingIsToldOnceAfterTheExport)
{
    ASSERT_TRUE(StartStandIn("refused", 1));
    // The file as the user's last session left it: the other Relvox chosen.
    GPreferences::Set(-3, GBuffer("DQPluginUI"), GBuffer("LastSelectedPDFSetting"), GString("Proof Relvox"));
    GPreferences::FlushPrefs();
    const GPrefFileModule* module = dynamic_cast<const GPrefFileModule*>(GPreferences::GetPrefModule(-3));
    ASSERT_NE(nullptr, module);
    const std::string bytes = GTestSupport::ReadContent(GTestSupport::TextOf(module->GetPathName()));
    ReadOnlyWhileAlive readOnly(module->GetPathName());
    ASSERT_TRUE(readOnly.IsMade());
    fUser.SetMessageBoxPictures(
        QDir(GTestSupport::PictureFolder()).filePath(QStringLiteral("refused-preferences message-box")));

    ExportDocument(Choice("Demo Relvox", "", 0, "export-document-refused-preferences"));
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    ASSERT_TRUE(StandInEnded());
    EXPECT_TRUE(ExportTestSupport::JobsInOrder(Log(), {"Brochure.pdf"})) << Log();
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " +
                  GTestSupport::AsciiOf(module->GetPathName().GetNativePathString()) + ": Access is denied.",
              fUser.GetMessageBoxes()[0].Text);
    EXPECT_FALSE(fUser.GetMessageBoxes()[0].Picture.empty());
    EXPECT_EQ(bytes, GTestSupport::ReadContent(GTestSupport::TextOf(module->GetPathName())));
}

// A preference file whose writes find no room (a full disk or a roaming
// profile's quota reached, while the temporary folder has room) or a
// write-protected medium: the export needs nothing of the file, so OK stays
// enabled, the job goes once, and after the export the user reads one box
// that names the file and the system's reason.
struct FullProfile {
    const char* fName;
    DWORD fError;
    const char* fCause;  // Windows's text of the error
};

std::ostream& operator<<(std::ostream& ioStream, const FullProfile& inCase)
{
    return ioStream << inCase.fName;
}

const FullProfile cFullProfiles[] = {
    {"DiskFull", ERROR_DISK_FULL, "There is not enough space on the disk."},
    {"HandleDiskFull", ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {"QuotaReached", ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {"WriteProtected", ERROR_WRITE_PROTECT, "The media is write protected."},
};

class PreferenceFileWithoutRoom : public DialogExport, public testing::WithParamInterface<FullProfile> {};

TEST_P(PreferenceFileWithoutRoom, TheExportGoesAndTheCauseIsToldOnceAfterIt)
{
    ASSERT_TRUE(StartStandIn(std::string("full-") + GetParam().fName, 1));
    const GPrefFileModule* module = dynamic_cast<const GPrefFileModule*>(GPreferences::GetPrefModule(-3));
    ASSERT_NE(nullptr, module);
    // Every new file beside the preference file, which each write of it makes
    // first, is refused from the first on.
    Win32Shim::FailCallsFrom("CreateFileW", 1, GetParam().fError,
                             GTestSupport::AsciiOf(module->GetPathName().GetLeaf()) + ".tmp");
    ExportDocument(Choice("Demo Relvox", "", 0, std::string("export-document-full-profile-") + GetParam().fName));
    const bool refused = Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(refused) << "no write of the preference file was refused";
    EXPECT_TRUE(fSeen.OKEnabled);
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    ASSERT_TRUE(StandInEnded());
    const std::vector<std::string> jobs = ExportTestSupport::JobPaths(Log());
    ASSERT_EQ(1u, jobs.size()) << Log();
    EXPECT_NE(std::string::npos, jobs[0].find("\\Brochure.pdf")) << jobs[0];
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ("Export to Relvox", fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " +
                  GTestSupport::AsciiOf(module->GetPathName().GetNativePathString()) + ": " + GetParam().fCause,
              fUser.GetMessageBoxes()[0].Text);
}

INSTANTIATE_TEST_SUITE_P(Errors, PreferenceFileWithoutRoom, testing::ValuesIn(cFullProfiles),
                         [](const testing::TestParamInfo<FullProfile>& inInfo) { return inInfo.param.fName; });

// ---- The host's window as the dialog opens and closes ----------------------------------------

// The window calls of the plug-in's windows on the host's window, from the
// export's start on (the dialog opens: the host's window is disabled; the
// export runs inside OK: the dialog closes, the host's window is enabled
// again, activated, raised, focused, around the job's hand-over): each
// allocation inside them fails in turn, or each call from the k-th on fails
// for want of memory. A window call decides nothing about the job: it goes
// each time, and what the user is told is what happened to it. Nothing says
// the export failed or that memory ran out; the user reads only, where no
// memory is left for it, that the host's window stays enabled while the
// dialog is open, or disabled after it, and the host's window ends enabled
// unless the user read that.
TEST_F(DialogExport, NoMemoryInAWindowCallAsTheDialogOpensOrClosesTellsNoExportFailure)
{
    ASSERT_TRUE(StartStandIn("window-memory", 1000));
    const std::string cStaysEnabled =
        GTestSupport::Utf8Of(GSimpleException(GQUIWinWidget::cParentStaysEnabledText).GetFullDescription());
    const std::string cStaysDisabled =
        GTestSupport::Utf8Of(GSimpleException(GQUIWinWidget::cParentStaysDisabledText).GetFullDescription());
    size_t exports = 0;
    for (const bool lasting : {false, true}) {
        for (const char* function : {"EnableWindow", "SetActiveWindow", "BringWindowToTop", "SetFocus"}) {
            for (uint64_t nth = 1; nth < 100; ++nth) {
                SCOPED_TRACE(std::string(function) + (lasting ? ", calls from " : ", allocation ") +
                             std::to_string(nth));
                const size_t boxes = fUser.GetMessageBoxes().size();
                fUser.WhenDialog([&](QWidget* inDialog) {
                    EXPECT_TRUE(SimUser::Choose(inDialog, "mPDFSettings", "Demo Relvox"));
                    SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
                });
                if (lasting) {
                    Win32Shim::FailCallsFrom(function, nth, ERROR_NOT_ENOUGH_MEMORY);
                } else {
                    Win32Shim::WatchCalls(function);
                    HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, nth);
                }
                fHost.RunAction(kGIDDQPExportDocumentActionID);
                const bool reached = lasting ? Win32Shim::HasFailedCall()
                                             : HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
                HostRuntime::FailAllocationAt(0);
                Win32Shim::EndCallFaults();
                Win32Shim::WatchCalls("");
                ++exports;
                PrinterLinkTestSupport::WaitFor([&] { return ExportTestSupport::JobPaths(Log()).size() >= exports; },
                                                fPeer);
                EXPECT_EQ(exports, ExportTestSupport::JobPaths(Log()).size());
                bool toldDisabled = false;
                for (size_t i = boxes; i < fUser.GetMessageBoxes().size(); ++i) {
                    const std::string& text = fUser.GetMessageBoxes()[i].Text;
                    toldDisabled = toldDisabled || text == cStaysDisabled;
                    EXPECT_TRUE(lasting && (text == cStaysEnabled || text == cStaysDisabled))
                        << "the job went, yet a box says: " << text;
                }
                EXPECT_TRUE(fHost.GetMainWindow().IsEnabled() || toldDisabled);
                if (!reached)
                    break;
            }
        }
    }
    EXPECT_TRUE(fHost.GetMainWindow().IsEnabled());
}

// ---- The registry's lock kept by another program --------------------------------------------

// When another program takes the printer processor's registry under its
// lock (the printer processor in a long write, or stopped in a debugger) and
// keeps it.
enum class RegistryLocked { kBeforeTheDialog, kAtTheUsersChoice, kBeforeOK };

struct RegistryLockCase {
    const char* fName;
    RegistryLocked fWhen;
    const char* fTitle;       // the box's title
    const char* fBeforePath;  // what the box says before the registry's path
};

const RegistryLockCase cRegistryLockCases[] = {
    {"BeforeTheDialog", RegistryLocked::kBeforeTheDialog, "Export as Kalvered PDF Error",
     "Unable to read the list of Relvoxes: "},
    {"AtTheUsersChoice", RegistryLocked::kAtTheUsersChoice, "Export to Relvox error", ""},
    {"BeforeOK", RegistryLocked::kBeforeOK, "Export to Relvox error", ""},
};

std::ostream& operator<<(std::ostream& ioStream, const RegistryLockCase& inCase)
{
    return ioStream << inCase.fName;
}

class RegistryLockInExport : public DialogExport, public testing::WithParamInterface<RegistryLockCase> {};

// Whatever the step that reads the registry while another program keeps its
// lock (the dialog's list, the package of the Relvox the user picks, the
// check after OK), the plug-in waits for the lock once, as long as any lock
// of the framework, and then tells the user that the registry file is in
// use by another program, never that the Relvox has no settings or that an
// internal error happened; nothing is exported, and once the lock is free
// the next export goes through.
TEST_P(RegistryLockInExport, TheBoxNamesTheRegistryInUseAfterOneWaitAndTheNextExportGoesThrough)
{
    const RegistryLocked when = GetParam().fWhen;
    ASSERT_TRUE(StartStandIn("registry lock", 1));
    GPathName registry;
    GPPRegistry::GetPathName(registry);
    std::unique_ptr<GTestSupport::HeldByChildProcess> holder;
    const auto keepLocked = [&] { holder = PrinterLinkTestSupport::KeepLocked(registry, "C:/RegistryLock"); };
    if (when == RegistryLocked::kBeforeTheDialog)
        keepLocked();
    std::vector<int32_t> pauses;
    {
        GTestSupport::PauseRecorder recorder;
        fUser.WhenDialog([&](QWidget* inDialog) {
            if (when == RegistryLocked::kAtTheUsersChoice)
                keepLocked();
            if (when != RegistryLocked::kBeforeTheDialog) {
                // The Relvox the dialog did not come with, picked in one step.
                QComboBox* list = qobject_cast<QComboBox*>(SimUser::Find(inDialog, "mPDFSettings"));
                ASSERT_NE(nullptr, list);
                EXPECT_TRUE(SimUser::Choose(inDialog, "mPDFSettings", list->itemText(1 - list->currentIndex())));
            }
            if (when == RegistryLocked::kBeforeOK)
                keepLocked();
            const bool canSend = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            SimUser::ClickButton(inDialog, canSend ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        pauses = recorder.Pauses();
    }
    ASSERT_TRUE(holder && holder->IsReady());
    EXPECT_TRUE(fUser.GetProblems().empty()) << fUser.GetProblems().front();
    // One wait for the lock, in the lock's steps.
    EXPECT_EQ(GLockByFile::GetMaxWait(), std::accumulate(pauses.begin(), pauses.end(), 0));
    EXPECT_EQ(pauses.size(),
              size_t(std::count(pauses.begin(), pauses.end(), int32_t(GLockByFile::cRetryMilliseconds))));
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    EXPECT_EQ(GetParam().fTitle, fUser.GetMessageBoxes()[0].Title);
    EXPECT_EQ(GetParam().fBeforePath + GTestSupport::AsciiOf(registry.GetNativePathString()) +
                  ": The file is in use by another program or host. Try again when it is done.",
              fUser.GetMessageBoxes()[0].Text);
    EXPECT_TRUE(fHost.GetExports().empty());

    EXPECT_EQ(0, holder->Release());
    SimExportChoice choice;
    choice.PDFSetting = "Proof Relvox";
    ExportDocument(choice);
    EXPECT_EQ(1u, fUser.GetMessageBoxes().size()) << MessageBoxes();
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    ASSERT_TRUE(StandInEnded());
    EXPECT_NE(std::string::npos, Log().find("PrinterName: Proof Relvox")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Steps, RegistryLockInExport, testing::ValuesIn(cRegistryLockCases),
                         [](const testing::TestParamInfo<RegistryLockCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

}  // namespace
