// The export through the export dialog between real processes: the host
// simulator plays the host for the plug-in linked into this program, a
// simulated user acts on the real dialog (keys on the settings list, clicks,
// typed pages, Alt held and let go), and the printer-processor stand-in runs
// as its own program with two Relvoxes and logs the jobs it takes. Error
// boxes are the plug-in's own message boxes, read and answered by the
// simulated user. A picture of each dialog state lands in dialog-pictures/
// beside this program.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "core/GTable.h"
#include "plugin/host/GIDDQPIDs.h"
#include "shim/hostsim/SimExportChoice.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"

namespace {

const char* const cBrochure = "document \"Brochure.indd\"\n"
                              "  saved no\n"
                              "  page 595.276 841.89\n"
                              "  page 595.276 841.89\n"
                              "  page 419.528 595.276\n"
                              "front \"Brochure.indd\"\n";
const std::vector<std::string> cBothSettings = {"Demo Relvox", "Proof Relvox"};
const char* const cNotTaken = "Unable to automatically launch Relvox. Launch the Relvox manually and try again.";

QString PicturePath(const std::string& inName)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromStdString("dialog-pictures/" + inName + ".png"));
}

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
    bool StartStandIn(const std::string& inName, int inJobs, bool inListen = true)
    {
        fLog = StandInSupport::HostFile(inName + ".log");
        std::vector<std::string> arguments = {"--relvox", "Demo Relvox", "--relvox", "Proof Relvox", "--log",
                                              StandInSupport::NativeOf(fLog), "--jobs", std::to_string(inJobs)};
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
        fUser.WhenDialog(MakeExportSteps(inChoice, fSeen));
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_EQ(1, fUser.GetDialogsSeen());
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
    static SimExportChoice Choice(const char* inSetting, const char* inPages, int inPackage, const char* inPicture)
    {
        SimExportChoice choice;
        choice.PDFSetting = inSetting;
        choice.Pages = inPages;
        choice.Package = inPackage;
        choice.Picture = PicturePath(inPicture).toStdString();
        return choice;
    }

    StandInSupport::StandInPeers fPeers;
    int fPeer = 0;
    std::string fLog;
    SimUser fUser;
    SimExportDialogSeen fSeen;
};

}  // namespace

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

// The user's box when no printer processor took the job: the plug-in's own
// message box, over the host, answered with OK; the export itself was done.
TEST_F(DialogExport, WhenNoPrinterProcessorListensTheUserSeesTheErrorBox)
{
    ASSERT_TRUE(StartStandIn("deaf", 0, false));
    fUser.SetPictureFolder(PicturePath("not-taken").replace(".png", ""));
    ExportDocument(Choice("Demo Relvox", "1", 0, "export-document-not-taken"));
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
        SimUser::SavePicture(inDialog, PicturePath("export-dialog-alt-remove"));
        SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
        QComboBox* list = inDialog->findChild<QComboBox*>("mPDFSettings");
        for (int index = 0; index < list->count(); ++index)
            seen.AfterRemoval.push_back(list->itemText(index).toStdString());
        seen.StillOpen = inDialog->isVisible();
        SimUser::ReleaseAlt(inDialog);
        seen.ButtonAfterAlt = ok->text().toStdString();
        SimUser::SavePicture(inDialog, PicturePath("export-dialog-after-remove"));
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
    EXPECT_EQ("Proof Relvox", RelvoxTestSupport::Utf8(listed[0]));

    ASSERT_TRUE(StandInEnded());
    EXPECT_NE(std::string::npos, Log().find("PrinterName: Proof Relvox")) << Log();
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
