#include "tests/plugin/ExportTestSupport.h"

#include <QApplication>
#include <QProcess>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUserMessage.h"
#include "io/GUTF8Encoding.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "tests/support/TestRoot.h"

namespace ExportTestSupport {

// Set from a literal before any dynamic initialisation runs, so sChoice, whose default Relvox
// copies this text, can be built in any order of the program's static objects.
const char* const cRelvox = "Demo Relvox";
DialogChoice ExportTest::sChoice;

namespace {

// The lists stand outside the recorder because its methods are const, and so that what was shown
// outlives a recorder that RestartPlugIn replaces.
std::vector<ShownError> sShownErrors;
std::vector<ShownError> sShownInformation;

class RecordingUserMessage : public GUserMessage {
public:
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sShownErrors.push_back(ShownError{GTestSupport::Utf8Of(inTitle), GTestSupport::Utf8Of(inMessage)});
    }
    void ShowInfoMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sShownInformation.push_back(ShownError{GTestSupport::Utf8Of(inTitle), GTestSupport::Utf8Of(inMessage)});
    }
};

// Plays the dialog: the settings are complete before SendProperties hands them on, so a new choice
// belongs above that call.
void RunDialog(GDKTSaveAsTool& ioTool, const GString&)
{
    const DialogChoice& choice = ExportTest::sChoice;
    ioTool.SetRelvoxName(GString(choice.Relvox.c_str()));
    // An empty range is not passed on, which leaves the tool's own page range as it stands.
    if (!choice.PageRange.empty())
        ioTool.SetPageRange(GString(choice.PageRange.c_str()));
    ioTool.GetSettings().SetIncludeFilePackage(choice.Package);
    // Only true is written. Writing false would override what the Relvox's package says about crop
    // marks.
    if (choice.Trim)
        ioTool.GetSettings().SetTrim(true);
    // An empty std::function throws when called, hence the test. Running last, it can also change
    // the package and trim settings made above.
    if (choice.Adjust)
        choice.Adjust(ioTool.GetSettings());
    ioTool.SendProperties();
}

}  // namespace

std::string PdfInfo(const std::string& inWindowsPath)
{
    std::string portable = inWindowsPath;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    QProcess process;
    // The path goes as one argument without a shell, so spaces in it need no quoting.
    process.start(QStringLiteral("pdfinfo"), {QString::fromStdString(GTestSupport::LinuxOf(portable))});
    // The wait fails both when pdfinfo cannot be started and when it runs longer than 30 seconds.
    // Either way, as with an exit code other than 0, the result is empty.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::string();
    return process.readAllStandardOutput().toStdString();
}

bool JobsInOrder(const std::string& inLog, const std::vector<std::string>& inPathEnds)
{
    size_t from = 0;
    for (const std::string& end : inPathEnds) {
        // The line end is part of the search, so a text matches only where a line stops:
        // "Flyer.pdf" is not found in "Flyer.pdf.tmp".
        const size_t at = inLog.find(end + "\r\n", from);
        if (at == std::string::npos)
            return false;
        // Moving past the match's first character makes a repeated text need a further job:
        // {"Flyer.pdf", "Flyer.pdf"} fails on a log with one such line. An empty list gives true.
        from = at + 1;
    }
    return true;
}

std::vector<std::string> JobPaths(const std::string& inLog)
{
    const std::string key = "JobPath: ";
    std::vector<std::string> paths;
    // For "JobPath: C:\A.pdf" and its line end at offset 0, the path starts at 9, the line end is
    // found at 17, and 8 characters are taken. A last line still without its end gives everything
    // up to the end of the log, since substr cuts the oversized count.
    for (size_t at = inLog.find(key); at != std::string::npos; at = inLog.find(key, at + 1)) {
        const size_t start = at + key.size();
        paths.push_back(inLog.substr(start, inLog.find("\r\n", start) - start));
    }
    return paths;
}

int RunHostExport(const std::string& inDocuments, const std::string& inReadyMarker, const std::string& inGoMarker,
                  std::vector<ShownError>* outErrors)
{
    // QApplication keeps references to argc and argv, so both are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    GBasicFrameworkCoreLayer core;
    SimHost host;
    host.Adopt(GetPlugIn());
    host.SetDocuments(SimDocumentSet::Parse(inDocuments));
    ExportTest::sChoice = DialogChoice();
    sShownErrors.clear();  // an export of the process before is not this one's
    GIDDQPActionComponent::SetExportDialogRunner(&RunDialog);
    // The host's alerts are what the plug-in tells while its own boxes are
    // not up.
    const auto printAlerts = [&host] {
        for (const SimAlert& alert : host.GetAlerts())
            std::fprintf(stderr, "alert: %s\n", alert.Text.c_str());
    };
    // The host's start-up, and its first need of the plug-in: its menus'
    // refresh.
    host.RunStartupServices();
    host.RefreshActionStates({kGIDDQPExportDocumentActionID});
    if (!IsPlugInStarted(host)) {
        // The user asks for the export all the same: the plug-in tries to
        // start again, and tells her why it cannot.
        host.RunAction(kGIDDQPExportDocumentActionID);
        printAlerts();
        if (outErrors)
            for (const SimAlert& alert : host.GetAlerts())
                outErrors->push_back(ShownError{std::string(), alert.Text});
        return 2;
    }
    // Comes after the start-up for the same reason as in SetUp; from here on boxes land in the
    // lists and no longer among the host's alerts.
    GUserMessage::SetInstance(new RecordingUserMessage);
    std::ofstream(inReadyMarker) << "ready";
    if (!GTestSupport::WaitFor([&] { return std::ifstream(inGoMarker).good(); }))
        return 1;
    host.RunAction(kGIDDQPExportDocumentActionID);
    int code = 0;
    for (const ShownError& error : sShownErrors) {
        std::fprintf(stderr, "%s: %s\n", error.Title.c_str(), error.Text.c_str());
        code = 3;
    }
    if (!host.GetAlerts().empty()) {
        printAlerts();
        code = 3;
    }
    // Catches an export that failed or never began without a word to the user. Information boxes
    // have no influence on the code.
    if (host.GetExports().size() != 1 || host.GetExports()[0].Result != kSuccess)
        code = 3;
    if (outErrors)
        *outErrors = sShownErrors;
    GIDDQPActionComponent::SetExportDialogRunner(nullptr);
    GUserMessage::SetInstance(nullptr);
    host.Unload();
    // Read after Unload so that breaches made while unloading count too. Code 4 replaces an
    // earlier 3.
    for (const std::string& breach : host.GetLog().Breaches()) {
        std::fprintf(stderr, "breach: %s\n", breach.c_str());
        code = 4;
    }
    if (!host.UnbalancedObjects().empty())
        code = 4;
    return code;
}

pid_t StartListeningRelvox(const std::string& inJobsLog, const std::string& inOutput, int inJobs,
                           std::string& outWhyNot, const std::vector<std::string>& inMore)
{
    outWhyNot.clear();
    std::vector<std::string> arguments = StandInSupport::StandInPeers::RelvoxArguments(cRelvox, inJobsLog, inJobs);
    arguments.insert(arguments.end(), inMore.begin(), inMore.end());
    const pid_t peer = StandInSupport::StartStandIn(arguments, inOutput);
    try {
        // The failure is told while the link (and its texts) is up.
        PrinterLinkTestSupport::ChildLink link;
        if (StandInSupport::WaitUntilListening(peer))
            return peer;
    } catch (const GException& inFailure) {
        outWhyNot = GTestSupport::Utf8Of(inFailure.GetFullDescription());
        return peer;
    }
    outWhyNot = "the printer processor did not come to listen: " + StandInSupport::ReadHost(inOutput);
    return peer;
}

pid_t StartRegisteredRelvox(const std::string& inJobsLog, const std::string& inOutput, int inJobs,
                            std::string& outWhyNot, const std::vector<std::string>& inMore)
{
    outWhyNot.clear();
    std::vector<std::string> arguments = StandInSupport::StandInPeers::RelvoxArguments(cRelvox, inJobsLog, inJobs);
    arguments.insert(arguments.end(), inMore.begin(), inMore.end());
    const pid_t peer = StandInSupport::StartStandIn(arguments, inOutput);
    if (!PrinterLinkTestSupport::WaitFor(
            [&] { return StandInSupport::ReadHost(inOutput).find(" registered") != std::string::npos; }, peer))
        outWhyNot = "the printer processor did not register: " + StandInSupport::ReadHost(inOutput);
    return peer;
}

CaseRoot::CaseRoot(const std::string& inStem) : fRoot(GTestSupport::FreshFolderInRoot(inStem))
{
    // Drive C:'s folder is there before the settings that name it are applied.
    std::filesystem::create_directory(fRoot + "/drive_c");
    fSettings->RootFolder = fRoot;
    fSettings->Drives = {{'C', fRoot + "/drive_c"}, {'Z', "/"}};
    fSettings.Apply();
    Win32Shim::ExportToEnvironment(*fSettings);
}

CaseRoot::~CaseRoot()
{
    // With an error code remove_all reports a failure there instead of throwing out of a
    // destructor. fSettings is destroyed only after this body, so the folder goes first.
    std::error_code ignored;
    std::filesystem::remove_all(fRoot, ignored);
}

std::string CaseRoot::RegisterTheRelvoxAndLetTheServiceEnd(const std::string& inFiles) const
{
    std::string whyNot;
    const pid_t peer = StartListeningRelvox(inFiles + ".jobs", inFiles + ".peer", 1, whyNot);
    if (peer != 0)
        GTestSupport::KillChild(peer);
    if (!whyNot.empty())
        return whyNot;
    // The service's socket file disappearing is taken as the sign that it ended.
    if (!GTestSupport::WaitFor([&] { return !std::filesystem::exists(fRoot + "/kernel/objects.sock"); }))
        return "the object service did not end";
    return std::string();
}

std::string CatalogueWith(const std::string& inMore)
{
    // Page sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches. The text ends with
    // a line break, so inMore starts on a line of its own, for example with a "front" line.
    return "document \"Cover.indd\"\n"
           "  page 612 792\n"
           "document \"Chapter 1.indd\"\n"
           "  page 595.276 841.89\n"
           "  page 595.276 841.89\n"
           "document \"Chapter 2.indd\"\n"
           "  page 419.528 595.276\n"
           "book \"Catalogue.indb\"\n"
           "  content \"Cover.indd\"\n"
           "  content \"Chapter 1.indd\"\n"
           "  content \"Chapter 2.indd\"\n" +
           inMore;
}

void ExportTest::SetUp()
{
    PluginTest::SetUp();
    sShownErrors.clear();
    sShownInformation.clear();
    sChoice = DialogChoice();
    GIDDQPActionComponent::SetExportDialogRunner(&RunDialog);
    // The action component starts the printer-processor link and the
    // plug-in's own message service, which the recorder then replaces.
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    GUserMessage::SetInstance(new RecordingUserMessage);
}

void ExportTest::TearDown()
{
    fPeers.EndAll();
    GIDDQPActionComponent::SetExportDialogRunner(nullptr);
    GUserMessage::SetInstance(nullptr);
    PluginTest::TearDown();
}

int ExportTest::StartPeer(const std::string& inName, int inJobs, bool inListen, const std::vector<std::string>& inMore)
{
    fLog = StandInSupport::HostFile(inName + ".log");
    std::vector<std::string> arguments = StandInSupport::StandInPeers::RelvoxArguments(cRelvox, fLog, inJobs);
    arguments.insert(arguments.end(), inMore.begin(), inMore.end());
    if (!inListen)
        arguments.push_back("--no-listen");
    return fPeers.StartListening(arguments, StandInSupport::HostFile(inName + ".out"));
}

int ExportTest::StartPeerShowing(const std::string& inName, int inJobs, const std::vector<std::string>& inOptions,
                                 const std::string& inText)
{
    fLog = StandInSupport::HostFile(inName + ".log");
    std::vector<std::string> arguments = StandInSupport::StandInPeers::RelvoxArguments(cRelvox, fLog, inJobs);
    arguments.insert(arguments.end(), inOptions.begin(), inOptions.end());
    const std::string output = StandInSupport::HostFile(inName + ".out");
    const int peer = fPeers.Start(arguments, output);
    const bool shown = peer && PrinterLinkTestSupport::WaitFor([&] {
        return StandInSupport::ReadHost(output).find(inText) != std::string::npos;
    }, peer);
    return shown ? peer : 0;
}

// Keeps sChoice and the boxes recorded so far. The ASSERT leaves only this method, so a caller
// goes on after a failed restart unless it checks for it.
void ExportTest::RestartPlugIn()
{
    fHost.Unload();
    fHost.Adopt(PlugInObject());
    fHost.RunStartupServices();
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    GUserMessage::SetInstance(new RecordingUserMessage);
}

const std::vector<ShownError>& ExportTest::ShownErrors()
{
    return sShownErrors;
}

void ExportTest::ClearShownErrors()
{
    sShownErrors.clear();
}

const std::vector<ShownError>& ExportTest::ShownInformation()
{
    return sShownInformation;
}

void ExportWithoutWaitingForTheDeafPeer(const std::function<void()>& inExport)
{
    GTestSupport::PauseRecorder pauses;
    inExport();
    // Without this check the loop below would pass on an export that never paused.
    EXPECT_FALSE(pauses.Pauses().empty());
    for (int32_t pause : pauses.Pauses())
        EXPECT_EQ(static_cast<int32_t>(GPPIPCManager::cSendPoll), pause);
}

std::set<std::string> FoldersIn(const std::string& inFolder)
{
    std::set<std::string> folders;
    // is_directory follows links, so a link to a folder has to be ruled out separately. The set
    // holds whole paths beginning with inFolder, and a folder that cannot be opened throws.
    for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        if (entry.is_directory() && !entry.is_symlink())
            folders.insert(entry.path().string());
    return folders;
}

}  // namespace ExportTestSupport
