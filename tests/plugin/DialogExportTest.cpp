// The export through the export dialog between real processes: the host
// simulator plays the host for the plug-in linked into this program, a
// simulated user acts on the real dialog (keys on the settings list, clicks,
// typed pages, Alt held and let go), and the printer-processor stand-in runs
// as its own program with two Relvoxes and logs the jobs it takes. Error
// boxes are the plug-in's own message boxes, read and answered by the
// simulated user. A picture of each dialog state lands in dialog-pictures/
// beside this program.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "core/GTable.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPSaveAsAction.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "shim/Win32Shim.h"
#include "shim/hostsim/SimExportChoice.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/TestRoot.h"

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

// The stand-in as its own program with "Demo Relvox" and "Proof Relvox",
// writing the jobs it takes to a log in the test's root; killed when still
// running at the end.
class StandIn {
public:
    // Starts it and waits (with a deadline, while it runs) until it listens,
    // or only until it registered when it is not to listen.
    bool Start(const std::string& inName, int inJobs, bool inListen)
    {
        const std::string folder = GTestSupport::PrivateRootFolder();
        fLog = QString::fromStdString(folder + "/" + inName + ".log");
        const QString output = QString::fromStdString(folder + "/" + inName + ".out");
        QStringList arguments = {"--relvox", "Demo Relvox", "--relvox", "Proof Relvox", "--jobs",
                                 QString::number(inJobs), "--run-for", "30000", "--log",
                                 QString::fromStdU16String(Win32Shim::ToWindowsPath(fLog.toStdString()))};
        if (!inListen)
            arguments << "--no-listen";
        fProcess.setStandardOutputFile(output);
        fProcess.start(QStringLiteral(G_PRINTER_PROCESSOR_PATH), arguments);
        if (!fProcess.waitForStarted(15000))
            return false;
        const int peer = int(fProcess.processId());
        GPPIPCManager* manager = GPPIPCManager::GetInstance();
        PrinterLinkTestSupport::WaitFor([&] {
            if (fProcess.waitForFinished(0))
                return true;  // ended: no use waiting
            if (!inListen) {
                QFile out(output);
                return out.open(QIODevice::ReadOnly) && out.readAll().contains("registered");
            }
            return manager != nullptr && manager->GetListeningState(peer) == GPPIPCManager::cListening;
        });
        return fProcess.state() == QProcess::Running;
    }
    // Waits for its end after the jobs it was to take; whether it ended well.
    bool Ended() { return fProcess.waitForFinished(15000) && fProcess.exitCode() == 0; }
    std::string Log() const
    {
        QFile log(fLog);
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }
    ~StandIn()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.kill();
            fProcess.waitForFinished(15000);
        }
    }

private:
    QProcess fProcess;
    QString fLog;
};

class DialogExport : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        RelvoxTestSupport::ClearRegistry();
        fHost.SetDocuments(SimDocumentSet::Parse(cBrochure));
        ASSERT_NE(nullptr, fHost.GetActionComponent());
    }
    void TearDown() override
    {
        fStandIn.reset();
        RelvoxTestSupport::ClearRegistry();
        PluginTest::TearDown();
    }
    bool StartStandIn(const std::string& inName, int inJobs, bool inListen = true)
    {
        fStandIn.reset(new StandIn);
        return fStandIn->Start(inName, inJobs, inListen);
    }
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

    std::unique_ptr<StandIn> fStandIn;
    SimUser fUser;
    SimExportDialogSeen fSeen;
};

// Positions of the texts in the log, in order of the texts; npos for a missing one.
std::vector<size_t> Positions(const std::string& inLog, const std::vector<std::string>& inTexts)
{
    std::vector<size_t> positions;
    for (const std::string& text : inTexts)
        positions.push_back(inLog.find(text));
    return positions;
}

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

    ASSERT_TRUE(fStandIn->Ended());
    const std::string log = fStandIn->Log();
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

    ASSERT_TRUE(fStandIn->Ended());
    const std::string log = fStandIn->Log();
    const std::vector<size_t> at = Positions(log, {"Brochure.pdf\r\n", "Brochure Folder\r\n"});
    ASSERT_NE(std::string::npos, at[0]) << log;
    ASSERT_NE(std::string::npos, at[1]) << log;
    EXPECT_LT(at[0], at[1]);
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
    EXPECT_TRUE(fStandIn->Log().empty());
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

    ASSERT_TRUE(fStandIn->Ended());
    EXPECT_NE(std::string::npos, fStandIn->Log().find("PrinterName: Proof Relvox")) << fStandIn->Log();
}

// A book's dialog: the page choice is off, and OK sends the request without
// a range. The dialog runs here over the document action with the book's
// options, so the whole road behind OK is the document export's.
TEST_F(DialogExport, ABooksDialogOffersNoPageChoiceAndOKSendsTheRequest)
{
    ASSERT_TRUE(StartStandIn("book", 1));
    GIDDQPExportOptions options;
    BuildBookExportOptions(options);
    GIDDQPSaveAsAction action;
    action.SetActive(true);
    {
        GDKTSaveAsTool tool(&action, &options);
        GDQPUSaveAsKalveredPDFDialog dialog(action.GetTitle(), &tool);
        SimExportChoice choice = Choice("Proof Relvox", "", 0, "export-dialog-book");
        fUser.WhenDialog(MakeExportSteps(choice, fSeen));
        dialog.exec();
    }
    action.SetActive(false);
    EXPECT_TRUE(fSeen.Failures.empty());
    EXPECT_FALSE(fSeen.AllPagesEnabled);
    EXPECT_FALSE(fSeen.RangeEnabled);
    EXPECT_FALSE(fSeen.RangeTextEnabled);
    EXPECT_TRUE(fSeen.PackageShown);
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), fHost.GetExports()[0].Pages);
    ASSERT_TRUE(fStandIn->Ended());
    EXPECT_NE(std::string::npos, fStandIn->Log().find("PrinterName: Proof Relvox")) << fStandIn->Log();
}
