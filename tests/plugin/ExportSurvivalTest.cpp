// The host survives every failure of an export, between real processes: the
// host simulator plays the host for the plug-in linked into this program, a
// simulated user works the real export dialog, and the printer-processor
// stand-in runs as its own program with "Demo Relvox". Each row breaks one
// thing at one place (a package, a folder, the peer, the document's name)
// and then checks what the user was told, that nothing was written outside
// the Relvox's output folder, that no extraction folder was left in the
// temporary folder, and that the host is alive: a second export of the good
// Relvox reaches the printer processor. The odd document names are exported
// with their file package.
#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QDialogButtonBox>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/hostsim/SimUser.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPictures.h"
#include "tests/support/GStringTestSupport.h"

namespace {

const char* const cGood = "Demo Relvox";
const char* const cTitle = "Export to Relvox error";

// The Linux path of a framework path.
std::string NativeOf(const GPathName& inPath)
{
    return GTestSupport::Utf8Of(inPath.GetNativePathString());
}

std::set<std::string> NamesIn(const std::string& inFolder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        names.insert(entry.path().filename().string());
    return names;
}

// One failure at one place.
enum Break { kNothing, kTemporaryFolderIsAFile, kOutputFolderIsAFile, kPeerNotListening };

struct Row {
    const char* fName;
    const char* fRelvox;    // chosen in the dialog
    const char* fDocument;  // the front document's name
    Break fBreak;
    const char* fText;      // the error box's text starts so; null: no box
    bool fCanSend;          // OK is enabled once the Relvox is chosen
    const char* fPDF;       // the PDF's file name, when one is written
};

class ExportSurvival : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        RelvoxTestSupport::ClearRegistry();
        ASSERT_NE(nullptr, fHost.GetActionComponent());
        fTemporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
        GPathName base;
        GetOutputBaseFolder(base);
        fOutputBase = RelvoxTestSupport::HostOf(base);
        GetRelvoxOutputFolder(GString(cGood), fOutputFolder);
        fLog = StandInSupport::HostFile("survival.log");
        ASSERT_TRUE(StartPeer(true));

        const std::string folder = GTestSupport::TestFolder();
        AddRelvox("Zip Bomb Relvox", RelvoxTestSupport::MakeZerosPackage(
                                     folder + "/bomb.zip", {{"PrinterFiles/x.joboptions", cRelvoxEntryLimit * 4}}));
        AddRelvox("Backslash Relvox", RelvoxTestSupport::MakeZerosPackage(
                                          folder + "/backslash.zip", {{"PrinterFiles/sub\\deep\\x.joboptions", 0, "<< /Name (Backslash) >>"}}));
        GTestSupport::WriteContent(folder + "/unreadable.zip", "PK but no zip archive");
        AddRelvox("Unreadable Relvox", GTestSupport::PathOf(folder + "/unreadable.zip"));
        AddRelvox("Missing Relvox", GTestSupport::PathOf(folder + "/missing.zip"));
        // A pipe that no process ever writes to: a read of it would wait for good.
        ASSERT_EQ(0, mkfifo(GTestSupport::LinuxOf(folder + "/pipe.zip").c_str(), 0600));
        AddRelvox("Pipe Relvox", GTestSupport::PathOf(folder + "/pipe.zip"));
        fTemporaryNames = NamesIn(fTemporary);
    }
    void TearDown() override
    {
        fPeers.EndAll();
        RelvoxTestSupport::ClearRegistry();
        // The odd documents' files (a package of "a:b.indd" holds an empty
        // "a") are no concern of the suites that run next.
        RelvoxTestSupport::ClearOutputFolders();
        PluginTest::TearDown();
    }
    static void AddRelvox(const char* inName, const GPathName& inPackage)
    {
        RelvoxTestSupport::AddRelvox(inName, inPackage, inName);
    }
    // The stand-in with the good Relvox, listening (for as many jobs as
    // come) or only registered, with the further options; it takes the place
    // of the one before.
    bool StartPeer(bool inListen, const std::vector<std::string>& inMore = {})
    {
        fPeers.EndAll();
        std::vector<std::string> arguments = StandInSupport::StandInPeers::RelvoxArguments(cGood, fLog, 1000);
        if (!inListen)
            arguments.push_back("--no-listen");
        arguments.insert(arguments.end(), inMore.begin(), inMore.end());
        fPeer = fPeers.StartListening(arguments, StandInSupport::HostFile("survival.out"));
        return fPeer != 0;
    }
    // The error boxes that follow are pictured as "survival <name>-<n>.png".
    void PictureBoxesAs(const char* inName)
    {
        fUser.SetMessageBoxPictures(
            QDir(GTestSupport::PictureFolder()).filePath(QStringLiteral("survival ") + QString::fromUtf8(inName)));
    }
    std::string Boxes() const
    {
        std::string text;
        for (const SimMessageBox& box : fUser.GetMessageBoxes())
            text += box.Title + ": " + box.Text + "\n";
        return text;
    }
    size_t JobsTaken() const
    {
        const std::string log = StandInSupport::ReadHost(fLog);
        size_t count = 0;
        for (size_t at = log.find("PrinterName: "); at != std::string::npos; at = log.find("PrinterName: ", at + 1))
            ++count;
        return count;
    }
    // The user's export of the front document with the Relvox chosen: OK
    // when it can be pressed, else Cancel. Whether OK could be pressed.
    bool Export(const char* inRelvox, bool inPackage = false)
    {
        SetLastSelectedPDFSetting(GString(cGood));
        bool canSend = false;
        fUser.WhenDialog([&](QWidget* inDialog) {
            SimUser::Choose(inDialog, "mPDFSettings", inRelvox);
            QAbstractButton* package = inDialog->findChild<QAbstractButton*>("mIncludeFilePackage");
            if (package->isChecked() != inPackage)
                SimUser::Click(inDialog, "mIncludeFilePackage");
            QAbstractButton* ok = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            canSend = ok->isEnabled();
            SimUser::ClickButton(inDialog, canSend ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        return canSend;
    }
    void SetDocument(const std::string& inName)
    {
        fHost.SetDocuments(SimDocumentSet::Parse("document \"" + inName + "\"\n  page 600 800\nfront \"" + inName + "\"\n"));
    }
    // Every file the host wrote lies in the good Relvox's output folder, and
    // the temporary folder holds nothing new but the output base folder.
    void ExpectNothingOutside()
    {
        GPathName base;
        GetOutputBaseFolder(base);
        const std::string inside = NativeOf(base) + "\\";
        for (const SimExportRecord& record : fHost.GetExports()) {
            EXPECT_EQ(0u, record.OutputPath.find(inside)) << record.OutputPath;
            EXPECT_EQ(std::string::npos, record.OutputPath.find("\\..\\")) << record.OutputPath;
        }
        for (const SimPackage* package : fHost.GetPackages())
            EXPECT_EQ(0u, package->fFolder.GetPath().GetUTF8String().find(inside))
                << package->fFolder.GetPath().GetUTF8String();
        for (const std::string& name : NamesIn(fTemporary))
            EXPECT_TRUE(fTemporaryNames.count(name) != 0 || fTemporary + "/" + name == fOutputBase)
                << "left in the temporary folder: " << name;
    }

    // One failure: what the user is told, where files go, and the good
    // Relvox's export reaching the peer afterwards.
    void ExpectSurvived(const Row& row)
    {
        SCOPED_TRACE(row.fName);
        PictureBoxesAs(row.fName);
        SetDocument(row.fDocument);
        const size_t boxes = fUser.GetMessageBoxes().size();
        const size_t exports = fHost.GetExports().size();
        const size_t jobs = JobsTaken();
        const std::string moved = fTemporary + ".aside";
        const std::string broken = row.fBreak == kTemporaryFolderIsAFile ? fTemporary : fOutputBase;
        if (row.fBreak == kTemporaryFolderIsAFile || row.fBreak == kOutputFolderIsAFile) {
            std::filesystem::remove_all(moved);
            if (std::filesystem::exists(broken))
                std::filesystem::rename(broken, moved);
            std::ofstream(broken) << "a file";
        }
        if (row.fBreak == kPeerNotListening) {
            ASSERT_TRUE(StartPeer(false));
        }

        const bool package = row.fBreak == kNothing && row.fRelvox == std::string(cGood);
        if (row.fBreak == kPeerNotListening)
            ExportTestSupport::ExportWithoutWaitingForTheDeafPeer(
                [&] { EXPECT_EQ(row.fCanSend, Export(row.fRelvox, package)); });
        else
            EXPECT_EQ(row.fCanSend, Export(row.fRelvox, package));

        if (row.fBreak == kTemporaryFolderIsAFile || row.fBreak == kOutputFolderIsAFile) {
            std::filesystem::remove(broken);
            if (std::filesystem::exists(moved))
                std::filesystem::rename(moved, broken);
        }
        if (row.fBreak == kPeerNotListening) {
            ASSERT_TRUE(StartPeer(true));
        }
        // What the user was told.
        const std::vector<SimMessageBox>& shown = fUser.GetMessageBoxes();
        if (row.fText) {
            // One box (an unusable temporary folder fails every Relvox the
            // user's arrow keys pass).
            ASSERT_LT(boxes, shown.size()) << Boxes();
            EXPECT_TRUE(row.fBreak == kTemporaryFolderIsAFile || shown.size() == boxes + 1) << Boxes();
            for (size_t index = boxes; index < shown.size(); ++index) {
                EXPECT_EQ(cTitle, shown[index].Title);
                EXPECT_EQ(0u, shown[index].Text.find(row.fText)) << shown[index].Text;
                EXPECT_FALSE(shown[index].Text.empty());
                EXPECT_FALSE(shown[index].Picture.empty());
            }
        } else {
            ASSERT_EQ(boxes, shown.size()) << shown.back().Title << ": " << shown.back().Text;
        }
        // The PDF, named safely in the output folder; its job taken when a
        // peer listened.
        if (row.fPDF) {
            ASSERT_EQ(exports + 1, fHost.GetExports().size());
            const std::string& written = fHost.GetExports().back().OutputPath;
            EXPECT_EQ(written.size() - std::string(row.fPDF).size() - 1, written.rfind(std::string("\\") + row.fPDF))
                << written;
            if (row.fBreak != kPeerNotListening) {
                EXPECT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return JobsTaken() == jobs + (package ? 2 : 1); }));
            }
            if (package) {
                ASSERT_FALSE(fHost.GetPackages().empty());
                const std::string folder = fHost.GetPackages().back()->fFolder.GetPath().GetUTF8String();
                const std::string name = std::string(row.fPDF).substr(0, std::strlen(row.fPDF) - 4) + " Folder";
                EXPECT_EQ(folder.size() - name.size(), folder.rfind(name)) << folder;
            }
        }
        ExpectNothingOutside();

        // The host goes on: the good Relvox's export reaches the peer.
        SetDocument("Brochure.indd");
        const size_t before = JobsTaken();
        EXPECT_TRUE(Export(cGood));
        EXPECT_EQ(shown.size(), fUser.GetMessageBoxes().size()) << fUser.GetMessageBoxes().back().Text;
        EXPECT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return JobsTaken() == before + 1; }));
        ExpectNothingOutside();
        EXPECT_TRUE(fUser.GetProblems().empty()) << fUser.GetProblems().front();
    }

    StandInSupport::StandInPeers fPeers;
    int fPeer = 0;
    SimUser fUser;
    std::string fLog;
    std::string fTemporary;
    std::string fOutputBase;
    GPathName fOutputFolder;
    std::set<std::string> fTemporaryNames;
};

// A Relvox whose package cannot be used costs only that Relvox.
TEST_F(ExportSurvival, EachBadPackageIsToldAndTheHostExportsAgain)
{
    const Row cRows[] = {
        {"bomb package", "Zip Bomb Relvox", "Brochure.indd", kNothing, "The Relvox package ", false, nullptr},
        {"backslash entry", "Backslash Relvox", "Brochure.indd", kNothing, nullptr, true, "Brochure.pdf"},
        {"unreadable package", "Unreadable Relvox", "Brochure.indd", kNothing,
         "Unable to retrieve PDF setting: Unreadable Relvox", true, nullptr},
        {"missing package", "Missing Relvox", "Brochure.indd", kNothing, "Unable to retrieve PDF setting: Missing Relvox",
         true, nullptr},
        {"package a pipe", "Pipe Relvox", "Brochure.indd", kNothing, "Unable to retrieve PDF setting: Pipe Relvox", true,
         nullptr},
    };
    for (const Row& row : cRows) {
        ExpectSurvived(row);
        if (HasFatalFailure())
            return;
    }
}

// An unusable folder, a deaf peer or a document name that would leave the
// output folder: the user is told or the name is made safe.
TEST_F(ExportSurvival, EachBadPlaceIsToldAndTheHostExportsAgain)
{
    const Row cRows[] = {
        {"temporary folder a file", cGood, "Brochure.indd", kTemporaryFolderIsAFile, "", false, nullptr},
        {"output folder a file", cGood, "Brochure.indd", kOutputFolderIsAFile, "", true, nullptr},
        {"peer not listening", cGood, "Brochure.indd", kPeerNotListening,
         "Unable to automatically launch Relvox. Launch the Relvox manually and try again.", true, "Brochure.pdf"},
        {"document name climbing out", cGood, "..\\..\\..\\..\\pwned.indd", kNothing, nullptr, true, "_.._.._.._pwned.pdf"},
        {"document named as a device", cGood, "CON", kNothing, nullptr, true, "_CON.pdf"},
        {"document name with a drive colon", cGood, "a:b.indd", kNothing, nullptr, true, "a_b.pdf"},
    };
    for (const Row& row : cRows) {
        ExpectSurvived(row);
        if (HasFatalFailure())
            return;
    }
    EXPECT_FALSE(std::filesystem::exists(GTestSupport::LinuxOf("C:/pwned.pdf")));
}

// A refused package that the dialog opens on (remembered, or first in
// order) costs only its own Relvox: the user is told, OK stays off until
// another Relvox is chosen, and that one is sent.
TEST_F(ExportSurvival, ADialogOpeningOnARefusedPackageStillSendsAnother)
{
    SetDocument("Brochure.indd");
    SetLastSelectedPDFSetting(GString("Zip Bomb Relvox"));
    PictureBoxesAs("refused package opened on");
    bool openedWithOK = true;
    bool okAfterChoice = false;
    fUser.WhenDialog([&](QWidget* inDialog) {
        QAbstractButton* ok = inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        openedWithOK = ok->isEnabled();
        SimUser::Choose(inDialog, "mPDFSettings", cGood);
        okAfterChoice = ok->isEnabled();
        SimUser::ClickButton(inDialog, QDialogButtonBox::Ok);
    });
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_EQ(1, fUser.GetDialogsSeen());
    EXPECT_FALSE(openedWithOK);
    EXPECT_TRUE(okAfterChoice);
    ASSERT_EQ(1u, fUser.GetMessageBoxes().size()) << Boxes();
    EXPECT_EQ(cTitle, fUser.GetMessageBoxes()[0].Title);
    EXPECT_NE(std::string::npos, fUser.GetMessageBoxes()[0].Text.find("bomb.zip is refused: its entry "))
        << fUser.GetMessageBoxes()[0].Text;
    EXPECT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return JobsTaken() == 1; }));
    ExpectNothingOutside();
}

}  // namespace
