// Exports under injected faults, between real processes. Each row is one
// host session in a child process with a Windows-layer root of its own: the
// child starts the printer-processor stand-in with "Demo Relvox" there,
// plays the host simulator for the plug-in, and makes one thing fail, while
// the plug-in starts or during the first export through the real dialog:
// the Nth heap request of the plug-in through the host runtime (operator
// new[], from which the framework's allocator takes its memory), the Nth
// allocation of any kind, the Nth call of one file, mapping, mutex, event or
// wait function of the layer with a fitting error, or the Nth allocation
// made while one of the layer's calls that make the link's objects runs (a
// mutex, a mapping, a view; counted inside that call only, so the Nth is the
// same step whatever else the process does), in an export that sends a
// package after its PDF. The user then exports another document in the same
// session, and the plug-in is started once more (where it removes what an
// export had to leave behind).
//
// Each row holds when the child ended by itself (no signal, no hang), the
// host saw no breach of its rules and every reference came back, a failed
// start was told in the host's alert and left the menus as they were, the
// first export reached the stand-in or told the user, its boxes tell what
// reached the stand-in (a PDF that did is never reported as not sent; memory
// that ran out inside the link is named), nothing but the export's output
// folder is left in the temporary folder, the second export reached the
// stand-in, and the host then holds the same files of its layer root
// (descriptors, mappings) as after a session without a fault; no exception
// left the layer's call an allocation failed in.
//
// The numbers of a row come from a count of a fault-free session: every N
// early, then a spread up to the count. (The calls of the link that open
// objects, and so the count inside them, vary a little with the stand-in's
// pace; those that make them do not.) `./run.sh test` runs a small sample;
// where the sweeps run whole (tests/support/Sweeps.h, `./run.sh check`) the
// sample is larger.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/GAllocator.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GPause.h"
#include "plugin/GDKTSaveAsAction.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPIDs.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimUser.h"
#include "shim/winerror.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Sweeps.h"
#include "tests/support/TestRoot.h"

namespace ExportFaultTests {

namespace {

using HostRuntime::Attempts;
using HostRuntime::Callers;

const char* const cRelvox = "Demo Relvox";
const char* const cDocument = "Faulty";
const char* const cSecondDocument = "Faulty again";
const std::vector<ActionID> cExportActions = {kGIDDQPExportDocumentActionID, kGIDDQPExportBookActionID};

// What fails in a row.
struct Fault {
    std::string Phase = "export";  // "start": while the plug-in starts; "export": in the first export
    // "count" (nothing fails; with a Function, only the allocations inside
    // its calls are counted), "arrays", "all", "call" or "within"
    std::string Kind = "count";
    uint64_t Nth = 0;
    std::string Function = "-";  // of a "call" fault, or whose calls a "within" fault counts in
    std::string FilePart = "-";  // of a "within" fault in a call that opens a file: that file's name holds it
    DWORD Error = 0;
    bool Package = false;  // the first export sends a package after its PDF

    std::string Describe() const
    {
        std::string text = Phase + (Package ? " with a package: " : ": ");
        if (Kind == "call")
            return text + Function + " call " + std::to_string(Nth) + " fails with " + std::to_string(Error);
        if (Kind == "within")
            return text + "allocation " + std::to_string(Nth) + " inside " + Watched() + " fails";
        return text + (Kind == "arrays" ? "heap request " : "allocation ") + std::to_string(Nth) + " fails";
    }
    // The calls a "within" fault counts in.
    std::string Watched() const { return FilePart == "-" ? Function : Function + " of " + FilePart; }
};

// The files of a row's folder.
std::string RootOf(const std::string& inRow) { return inRow + "/root"; }
std::string LogOf(const std::string& inRow) { return inRow + "/jobs.log"; }
std::string ReportOf(const std::string& inRow) { return inRow + "/report"; }
std::string PeerIdOf(const std::string& inRow) { return inRow + "/peer"; }

std::string Read(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool JobTaken(const std::string& inLog, const std::string& inDocument)
{
    return inLog.find("\\" + inDocument + ".pdf\r\n") != std::string::npos;
}

bool PackageTaken(const std::string& inLog, const std::string& inDocument)
{
    return inLog.find("\\" + inDocument + " Folder\r\n") != std::string::npos;
}

// The files below the row's root that this process holds open, and how many
// bytes of each it has mapped (the kernel may show adjacent mappings of one
// file as one), in a form that other rows' sessions share: the root, the
// root's mark in the objects' names and the numbers in the names (process
// ids, queue numbers) left out.
std::vector<std::string> HeldFiles(const std::string& inRow)
{
    const std::string root = std::filesystem::canonical(RootOf(inRow)).string();
    auto common = [&](const std::string& inPath) {
        std::string path = "<root>" + inPath.substr(root.size());
        path = std::regex_replace(path, std::regex("w32s[0-9a-f]{16}\\."), "");
        return std::regex_replace(path, std::regex("[0-9]+"), "#");
    };
    std::vector<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.compare(0, root.size() + 1, root + "/") == 0)
            held.push_back("descriptor " + common(target));
    }
    std::map<std::string, unsigned long long> mapped;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find(root + "/");
        unsigned long long start = 0, end = 0;
        if (path != std::string::npos && std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2)
            mapped[common(line.substr(path))] += end - start;
    }
    for (const auto& file : mapped)
        held.push_back("mapping " + file.first + ": " + std::to_string(file.second) + " bytes");
    std::sort(held.begin(), held.end());
    return held;
}

// ---- The child: one host session under one fault --------------------------------

// The row's own layer root, which the stand-in it starts inherits; what a
// killed stand-in leaves there is removed with the row.
void UseOwnRoot(const std::string& inRow)
{
    const std::string root = RootOf(inRow);
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = root;
    settings.Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    std::filesystem::create_directories(root + "/drive_c");
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
}

// The stand-in with the Relvox, registered in the row's root; its process
// id, or 0.
pid_t StartPeer(const std::string& inRow)
{
    std::vector<std::string> arguments =
        StandInSupport::StandInPeers::RelvoxArguments(cRelvox, LogOf(inRow), 0);
    arguments.insert(arguments.end(), {"--run-for", std::to_string(GTestSupport::cChildDeadline.count())});
    const std::string output = inRow + "/peer.out";
    const pid_t peer = StandInSupport::StartStandIn(arguments, output);
    std::ofstream(PeerIdOf(inRow)) << peer;
    const auto registered = [&] { return Read(output).find(" registered") != std::string::npos; };
    return peer != 0 && GTestSupport::WaitFor(registered, peer, StandInSupport::cListenDeadline) ? peer : 0;
}

// A session that dies by a signal leaves its stack (the program's frames as
// offsets for addr2line) in the row's "stack" file.
int sStackFile = -1;

void WriteStack(int inSignal)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, sStackFile);
    signal(inSignal, SIG_DFL);
    raise(inSignal);
}

void KeepStackOnSignals(const std::string& inRow)
{
    sStackFile = open((inRow + "/stack").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    void* frames[1];
    backtrace(frames, 1);  // loads the unwinder now, not in the handler
    for (int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        signal(signalNumber, &WriteStack);
}

// The session's pauses are short: a sender's polls for the stand-in, which
// looks at its queue every 100 ms, still span five of its looks.
void ShortPause(int32_t inMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int32_t>(inMilliseconds, 50)));
}

std::string DocumentOf(const std::string& inName)
{
    return "document \"" + inName + ".indd\"\n  page 600 800\nfront \"" + inName + ".indd\"\n";
}

class Session {
public:
    Session(const Fault& inFault, const std::string& inRow) : fFault(inFault), fRow(inRow) {}

    void Run()
    {
        fHost.Adopt(GetPlugIn());
        fHost.SetDocuments(SimDocumentSet::Parse(DocumentOf(cDocument)));
        fHost.RunStartupServices();
        // The start's faults begin with the component's first step; the
        // counts end once the host has the states of its actions.
        sCurrent = this;
        GIDDQPActionComponent::SetStepObserver(&BeginStart);
        {
            // A failure after the component is up is told in the plug-in's
            // own box, which the user reads and closes.
            SimUser user(2000);
            HostsOwn([this] { fHost.RefreshActionStates(cExportActions); });  // the host's first need of the component
            fBoxes.insert(fBoxes.end(), user.GetMessageBoxes().begin(), user.GetMessageBoxes().end());
        }
        GIDDQPActionComponent::SetStepObserver(nullptr);
        End("start");
        fReport << "started: " << IsPlugInStarted(fHost) << "\n";
        fReport << "alerts at the start: " << fHost.GetAlerts().size() << "\n";

        const size_t boxesBefore = fBoxes.size();
        Export([this] { Begin("export"); }, fFault.Package);
        End("export");
        fReport << "fired: "
                << (fFault.Kind == "call" ? Win32Shim::HasFailedCall() : HostRuntime::GetCounters().FailedAttempts != 0)
                << "\n";
        HostRuntime::FailAllocationAt(0);
        Win32Shim::EndCallFaults();
        fReport << "left a call: " << Win32Shim::HasWatchedCallThrown() << "\n";
        fReport << "host window enabled: " << fHost.GetMainWindow().IsEnabled() << "\n";
        Win32Shim::WatchCalls("");
        fReport << "told: " << fBoxes.size() + fHost.GetAlerts().size() << "\n";
        for (size_t i = boxesBefore; i < fBoxes.size(); ++i)
            fReport << "first box: " << fBoxes[i].Text << "\n";

        // The session goes on: another document's export.
        fHost.SetDocuments(SimDocumentSet::Parse(DocumentOf(cSecondDocument)));
        Export(nullptr);
        for (const SimActionState& state : fHost.RefreshActionStates(cExportActions))
            fReport << "state: " << state.Action << " " << state.Enabled << " " << state.MenuText.GetUTF8String()
                    << "\n";
        for (const SimMenuItem& item : fHost.GetMenuManager().GetItems())
            fReport << "menu: " << item.Action << "\n";
        for (const std::string& file : HeldFiles(fRow))
            fReport << "held: " << file << "\n";
        // The host's next launch.
        fHost.Unload();
        fHost.Adopt(GetPlugIn());
        fHost.GetActionComponent();
        fHost.Unload();

        for (const std::string& dialog : fDialogs)
            fReport << "dialog: " << dialog << "\n";
        for (const SimMessageBox& box : fBoxes)
            fReport << "box: " << box.Title << ": " << box.Text << "\n";
        for (const SimAlert& alert : fHost.GetAlerts())
            fReport << "alert: " << alert.Text << "\n";
        for (const std::string& breach : fHost.GetLog().Breaches())
            fReport << "breach: " << breach << "\n";
        for (const std::string& object : fHost.UnbalancedObjects())
            fReport << "unbalanced: " << object << "\n";
        for (const std::string& problem : fProblems)
            fReport << "problem: " << problem << "\n";
    }

    std::string Report() const { return fReport.str(); }

private:
    // A call of the host. What the plug-in throws the host stops and logs
    // as a breach; an exception out of the call comes from the host
    // simulator's own code (its bookkeeping after the plug-in returned), which
    // a fault may hit too: reported, not the plug-in's.
    void HostsOwn(const std::function<void()>& inCall)
    {
        try {
            inCall();
        } catch (...) {
            fReport << "host's own failure: " << (fFault.Kind == "count" ? "?" : fFault.Describe()) << "\n";
        }
    }

    static void BeginStart(const char* inStep)
    {
        if (std::string(inStep) == "FrameworkCore")
            sCurrent->Begin("start");
    }

    // Counting starts, or the fault is armed, as the phase begins. Only the
    // allocations of this program's own code count (the plug-in, the host
    // simulator), not those inside Qt or the C++ library.
    void Begin(const char* inPhase)
    {
        // The framework's allocator gives its free blocks back, so that more
        // of the phase's blocks come from the heap, where they can fail.
        GAllocator::GetInstance().ReleaseFreeLists(-1);
        if (fFault.Kind == "count" && fFault.Function != "-") {
            Win32Shim::WatchCalls(fFault.Function, WatchedFilePart());
            HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, 0);
        } else if (fFault.Kind == "count") {
            Win32Shim::CountCalls();
            HostRuntime::FailAllocationAt(0, Attempts::Arrays, Callers::ThisModule);
        } else if (fFault.Phase == inPhase) {
            if (fFault.Kind == "call") {
                Win32Shim::FailCall(fFault.Function, fFault.Nth, fFault.Error);
            } else if (fFault.Kind == "within") {
                Win32Shim::WatchCalls(fFault.Function, WatchedFilePart());
                HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, fFault.Nth);
            } else
                HostRuntime::FailAllocationAt(fFault.Nth, fFault.Kind == "all" ? Attempts::All : Attempts::Arrays,
                                              Callers::ThisModule);
        }
    }
    std::string WatchedFilePart() const { return fFault.FilePart == "-" ? std::string() : fFault.FilePart; }

    void End(const char* inPhase)
    {
        if (fFault.Kind != "count")
            return;
        if (fFault.Function != "-") {
            fReport << "count " << inPhase << " within: " << HostRuntime::GetAttemptsSince(Attempts::All) << "\n";
            return;
        }
        fReport << "count " << inPhase << " arrays: " << HostRuntime::GetAttemptsSince(Attempts::Arrays) << "\n";
        fReport << "count " << inPhase << " all: " << HostRuntime::GetAttemptsSince(Attempts::All) << "\n";
        for (const auto& count : Win32Shim::GetCallCounts())
            fReport << "count " << inPhase << " " << count.first << ": " << count.second << "\n";
    }

    // The user's export of the front document through the dialog: the Relvox
    // chosen, OK pressed when it can be, else Cancel; every message box read
    // and answered. inBefore runs once the user watches.
    void Export(const std::function<void()>& inBefore, bool inPackage = false)
    {
        SimUser user(2000);
        user.WhenDialog([this, inPackage](QWidget* inDialog) {
            const bool chosen = SimUser::Choose(inDialog, "mPDFSettings", cRelvox);
            QAbstractButton* package = inDialog->findChild<QAbstractButton*>("mIncludeFilePackage");
            if (package && package->isChecked() != inPackage)
                SimUser::Click(inDialog, "mIncludeFilePackage");
            QDialogButtonBox* buttons = inDialog->findChild<QDialogButtonBox*>();
            QAbstractButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            const bool canSend = ok && ok->isEnabled();
            fDialogs.push_back(std::string(chosen ? "Relvox chosen" : "Relvox not offered") +
                               (canSend ? ", OK" : ", cancelled"));
            SimUser::ClickButton(inDialog, canSend ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        if (inBefore)
            inBefore();
        HostsOwn([this] { fHost.RunAction(kGIDDQPExportDocumentActionID); });
        fBoxes.insert(fBoxes.end(), user.GetMessageBoxes().begin(), user.GetMessageBoxes().end());
        // A dialog that never came (its failure was told) leaves its steps unused.
        if (user.GetDialogsSeen() != 0)
            for (const std::string& problem : user.GetProblems())
                fProblems.push_back(problem);
    }

    static Session* sCurrent;
    const Fault fFault;
    const std::string fRow;
    SimHost fHost;
    std::ostringstream fReport;
    std::vector<std::string> fDialogs;
    std::vector<SimMessageBox> fBoxes;
    std::vector<std::string> fProblems;
};

Session* Session::sCurrent = nullptr;

// Arguments: the row's folder, phase, kind, N, function, file part, error,
// "package" or "-".
G_TEST_CHILD(FaultyExportSession)
{
    if (inArguments.size() != 8)
        return 2;
    const std::string row = inArguments[0];
    Fault fault;
    fault.Phase = inArguments[1];
    fault.Kind = inArguments[2];
    fault.Nth = std::stoull(inArguments[3]);
    fault.Function = inArguments[4];
    fault.FilePart = inArguments[5];
    fault.Error = static_cast<DWORD>(std::stoul(inArguments[6]));
    fault.Package = inArguments[7] == "package";

    KeepStackOnSignals(row);
    UseOwnRoot(row);
    const pid_t peer = StartPeer(row);
    if (peer == 0)
        return 3;
    int argc = 1;
    char program[] = "host";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);  // the host's, which the plug-in shares
    GPause::SetHandler(&ShortPause);
    std::string report;
    {
        Session session(fault, row);
        session.Run();
        report = session.Report();
    }
    // The stand-in logs a job as it takes it: the second one is there by now
    // or comes in a moment (the parent requires it), so the wait bounds a
    // hang only.
    GTestSupport::WaitFor([&] { return JobTaken(Read(LogOf(row)), cSecondDocument); });
    StandInSupport::StopStandIn(peer);
    std::ofstream(ReportOf(row)) << report;
    return 0;
}

// ---- The parent ---------------------------------------------------------------------

// What a row's session reported, by key ("box", "count export ReadFile", ...).
struct Outcome {
    int ExitCode = 0;
    std::string Text;
    std::map<std::string, std::vector<std::string>> Lines;
    std::string Log;              // the stand-in's jobs
    std::vector<std::string> Left;  // left in the temporary folder
    std::string Stack;              // where a session that died by a signal was

    std::string First(const std::string& inKey) const
    {
        auto found = Lines.find(inKey);
        return found == Lines.end() || found->second.empty() ? std::string() : found->second.front();
    }
    size_t Count(const std::string& inKey) const
    {
        auto found = Lines.find(inKey);
        return found == Lines.end() ? 0 : found->second.size();
    }
    std::vector<std::string> All(const std::string& inKey) const
    {
        auto found = Lines.find(inKey);
        return found == Lines.end() ? std::vector<std::string>() : found->second;
    }
};

// Kills a row's stand-in when its session died before stopping it.
void EndPeerOf(const std::string& inRow)
{
    pid_t peer = 0;
    std::ifstream(PeerIdOf(inRow)) >> peer;
    if (peer > 0 && Read("/proc/" + std::to_string(peer) + "/cmdline").find("VevozidUzerivedaDav") != std::string::npos) {
        kill(peer, SIGKILL);
        GTestSupport::WaitFor([&] {
            return kill(peer, 0) != 0 || Read("/proc/" + std::to_string(peer) + "/stat").find(") Z") != std::string::npos;
        });
    }
}

std::vector<std::string> LeftInTemporary(const std::string& inRow)
{
    const std::string temporary = RootOf(inRow) + "/drive_c/Users/" + Win32Shim::GetSettings().UserName +
                                  "/AppData/Local/Temp";
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        // The export's output folder, named after the user, stays for the
        // printer processor.
        if (name != Win32Shim::GetSettings().UserName)
            left.push_back(name);
    }
    return left;
}

Outcome OutcomeOf(const std::string& inRow, int inExitCode)
{
    Outcome outcome;
    outcome.ExitCode = inExitCode;
    outcome.Text = Read(ReportOf(inRow));
    std::istringstream lines(outcome.Text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            outcome.Lines[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    outcome.Log = Read(LogOf(inRow));
    outcome.Stack = Read(inRow + "/stack");
    outcome.Left = LeftInTemporary(inRow);
    return outcome;
}

// Runs the sessions, a few at a time, each in a folder of its own.
std::vector<Outcome> RunSessions(const std::vector<Fault>& inFaults)
{
    const size_t cAtOnce = 4;
    const auto cDeadline = GTestSupport::cChildDeadline;
    const std::string base = GTestSupport::PrivateRootFolder() + "/faults";
    static int sBatch = 0;
    const std::string batch = base + "/" + std::to_string(++sBatch);
    std::vector<Outcome> outcomes(inFaults.size());
    struct Running {
        size_t Index;
        pid_t Child;
        std::chrono::steady_clock::time_point Started;
    };
    std::vector<Running> running;
    size_t next = 0;
    while (next < inFaults.size() || !running.empty()) {
        while (next < inFaults.size() && running.size() < cAtOnce) {
            const Fault& fault = inFaults[next];
            const std::string row = batch + "/" + std::to_string(next);
            std::filesystem::create_directories(row);
            running.push_back(
                {next,
                 GTestSupport::StartChild("FaultyExportSession",
                                          {row, fault.Phase, fault.Kind, std::to_string(fault.Nth), fault.Function,
                                           fault.FilePart, std::to_string(fault.Error),
                                           fault.Package ? "package" : "-"}),
                 std::chrono::steady_clock::now()});
            ++next;
        }
        for (auto it = running.begin(); it != running.end();) {
            int exitCode = 0;
            const bool ended = GTestSupport::HasChildEnded(it->Child, &exitCode);
            if (!ended && std::chrono::steady_clock::now() - it->Started < cDeadline) {
                ++it;
                continue;
            }
            if (!ended) {
                GTestSupport::KillChild(it->Child);
                exitCode = GTestSupport::cChildTimedOut;
            }
            const std::string row = batch + "/" + std::to_string(it->Index);
            EndPeerOf(row);
            outcomes[it->Index] = OutcomeOf(row, exitCode);
            it = running.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::error_code ignored;
    std::filesystem::remove_all(batch, ignored);
    return outcomes;
}

// What the boxes of the first export tell against what reached the
// stand-in: a PDF's job that reached it is never reported as not sent, a
// package's job that did not is told, and memory that ran out inside a call
// of the link is named (the framework's out-of-memory message).
void CheckBoxes(const Outcome& inOutcome, const Fault& inFault, std::vector<std::string>& ioWrong)
{
    const std::vector<std::string> boxes = inOutcome.All("first box");
    auto anySays = [&](const std::string& inText) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const std::string& inBox) { return inBox.find(inText) != std::string::npos; });
    };
    const bool pdf = JobTaken(inOutcome.Log, cDocument);
    for (const std::string& box : boxes)
        if (pdf && box.find("Unable to automatically launch Relvox") != std::string::npos &&
            box.find("The PDF reached the Relvox") == std::string::npos)
            ioWrong.push_back("the PDF's job reached the printer processor, yet a box says: " + box);
    if (pdf && inFault.Package && !PackageTaken(inOutcome.Log, cDocument) && boxes.empty())
        ioWrong.push_back("the package's job did not reach the printer processor, and nothing was told");
    if (inFault.Kind == "within" && inOutcome.First("fired") == "1" && !pdf && !boxes.empty() &&
        !anySays("Out of memory"))
        ioWrong.push_back("memory ran out inside " + inFault.Watched() + ", yet the box says: " + boxes.front());
    // A window call on the host's window decides nothing about the job, and
    // one allocation that fails inside it is made good at a second try.
    if (inFault.Kind == "within" && (inFault.Function == "EnableWindow" || inFault.Function == "BringWindowToTop") &&
        pdf && !boxes.empty())
        ioWrong.push_back("the PDF's job reached the printer processor, yet a box says: " + boxes.front());
}

// What the host holds of its layer root after the session against what a
// session without a fault holds: the same files open and mapped.
void CheckHeld(const Outcome& inOutcome, const Outcome& inReference, std::vector<std::string>& ioWrong)
{
    const std::vector<std::string> held = inOutcome.All("held"), expected = inReference.All("held");
    std::vector<std::string> more, fewer;
    std::set_difference(held.begin(), held.end(), expected.begin(), expected.end(), std::back_inserter(more));
    std::set_difference(expected.begin(), expected.end(), held.begin(), held.end(), std::back_inserter(fewer));
    for (const std::string& file : more)
        ioWrong.push_back("held after the exports, unlike a session without a fault: " + file);
    for (const std::string& file : fewer)
        ioWrong.push_back("not held after the exports, unlike a session without a fault: " + file);
}

// What is wrong with a row's outcome; empty when it held. inReference is the
// outcome of a session without a fault that exports as the row does.
std::vector<std::string> Problems(const Outcome& inOutcome, const Fault& inFault, const Outcome& inReference)
{
    std::vector<std::string> wrong;
    if (inOutcome.ExitCode != 0) {
        wrong.push_back(inOutcome.ExitCode == GTestSupport::cChildTimedOut
                            ? "the session hung"
                            : "the session ended with " + std::to_string(inOutcome.ExitCode) +
                                  (inOutcome.ExitCode > 128 ? " (signal " + std::to_string(inOutcome.ExitCode - 128) + ")" : ""));
        return wrong;
    }
    for (const char* key : {"breach", "unbalanced", "problem"})
        if (inOutcome.Count(key) != 0)
            wrong.push_back(std::string(key) + ": " + inOutcome.First(key));
    if (inOutcome.First("started") != "1" && inOutcome.First("alerts at the start") == "0")
        wrong.push_back("the failed start was not told");
    if (!JobTaken(inOutcome.Log, cDocument) && inOutcome.First("told") == "0")
        wrong.push_back("the first export sent no job and told nothing");
    if (!inOutcome.Left.empty())
        wrong.push_back("left in the temporary folder: " + inOutcome.Left.front());
    if (!JobTaken(inOutcome.Log, cSecondDocument))
        wrong.push_back("the second export sent no job");
    if (inOutcome.First("left a call") != "0")
        wrong.push_back("an exception left " + inFault.Watched());
    if (inOutcome.First("host window enabled") != "1")
        wrong.push_back("the host's window is left disabled after the first export");
    CheckBoxes(inOutcome, inFault, wrong);
    CheckHeld(inOutcome, inReference, wrong);
    // The menus: each export action once, the document's enabled with its text.
    const std::vector<std::string> menus = inOutcome.Lines.count("menu") ? inOutcome.Lines.at("menu")
                                                                           : std::vector<std::string>();
    if (menus != std::vector<std::string>{std::to_string(kGIDDQPExportDocumentActionID),
                                          std::to_string(kGIDDQPExportBookActionID)})
        wrong.push_back("the menus changed");
    if (inOutcome.First("state") != std::to_string(kGIDDQPExportDocumentActionID) + " 1 Export to Relvox...")
        wrong.push_back("the document's action reads \"" + inOutcome.First("state") + "\"");
    return wrong;
}

// The functions of the table with the error each fails with: file, mapping,
// mutex, event and wait functions that may fail while a program uses them
// rightly (a release, an unmapping or a flush of a view fails on Windows
// only for a wrong handle or address).
const std::map<std::string, DWORD>& TableFunctions()
{
    static const std::map<std::string, DWORD> cFunctions = {
        {"CreateFileW", ERROR_SHARING_VIOLATION},   {"ReadFile", ERROR_LOCK_VIOLATION},
        {"WriteFile", ERROR_DISK_FULL},             {"SetFilePointerEx", ERROR_ACCESS_DENIED},
        {"SetFilePointer", ERROR_ACCESS_DENIED},    {"GetFileSizeEx", ERROR_ACCESS_DENIED},
        {"GetFileSize", ERROR_ACCESS_DENIED},       {"SetEndOfFile", ERROR_DISK_FULL},
        {"FlushFileBuffers", ERROR_DISK_FULL},      {"GetFileInformationByHandle", ERROR_ACCESS_DENIED},
        {"LockFileEx", ERROR_LOCK_VIOLATION},       {"UnlockFileEx", ERROR_NOT_LOCKED},
        {"CreateDirectoryW", ERROR_ACCESS_DENIED},  {"RemoveDirectoryW", ERROR_SHARING_VIOLATION},
        {"DeleteFileW", ERROR_SHARING_VIOLATION},   {"MoveFileExW", ERROR_SHARING_VIOLATION},
        {"CopyFileExW", ERROR_DISK_FULL},           {"GetFileAttributesW", ERROR_ACCESS_DENIED},
        {"SetFileAttributesW", ERROR_ACCESS_DENIED}, {"GetFileAttributesExW", ERROR_ACCESS_DENIED},
        {"FindFirstFileExW", ERROR_ACCESS_DENIED},  {"FindNextFileW", ERROR_ACCESS_DENIED},
        {"GetFileTime", ERROR_ACCESS_DENIED},       {"SetFileTime", ERROR_ACCESS_DENIED},
        {"CreateFileMappingW", ERROR_NOT_ENOUGH_MEMORY}, {"CreateFileMappingA", ERROR_NOT_ENOUGH_MEMORY},
        {"OpenFileMappingW", ERROR_ACCESS_DENIED},  {"OpenFileMappingA", ERROR_ACCESS_DENIED},
        {"MapViewOfFile", ERROR_NOT_ENOUGH_MEMORY}, {"CreateMutexW", ERROR_ACCESS_DENIED},
        {"CreateMutexA", ERROR_ACCESS_DENIED},      {"OpenMutexW", ERROR_ACCESS_DENIED},
        {"OpenMutexA", ERROR_ACCESS_DENIED},        {"CreateEventW", ERROR_NOT_ENOUGH_MEMORY},
        {"CreateEventA", ERROR_NOT_ENOUGH_MEMORY},  {"SetEvent", ERROR_ACCESS_DENIED},
        {"ResetEvent", ERROR_ACCESS_DENIED},        {"WaitForSingleObject", ERROR_INVALID_HANDLE},
    };
    return cFunctions;
}

// The layer's calls whose allocations "within" rows fail one by one, each
// with the part of the file name its watched calls open ("-": any), whether
// the first export sends a package, and how many of its allocations
// `./run.sh test` fails (the first ones, and a spread over the rest up to
// the last; more where the sweeps run whole): the calls that make the
// objects of the printer link (its tables' and queues' locks and blocks,
// and their views; the first of them counts in the
// session that the others' outcomes are compared with), the window calls
// the export's dialog makes on the host's window as it comes and goes, and
// the opens of the Relvox's package (the dialog's and the export's).
struct WithinCall {
    const char* Function;
    const char* FilePart;
    bool Package;
    uint64_t Early;
    uint64_t Spread;
};
const std::vector<WithinCall>& WithinCalls()
{
    static const std::vector<WithinCall> cCalls = {
        {"CreateMutexA", "-", true, 1, 1},     {"OpenMutexA", "-", true, 1, 1},
        {"CreateFileMappingA", "-", true, 1, 1}, {"OpenFileMappingA", "-", true, 1, 1},
        {"MapViewOfFile", "-", true, 1, 1},    {"EnableWindow", "-", false, 1, 1},
        {"BringWindowToTop", "-", false, 1, 1}, {"CreateFileW", "Relvox.zip", false, 1, 1},
    };
    return cCalls;
}

// The rows for one phase of the counted session.
std::vector<Fault> RowsOf(const std::string& inPhase, const Outcome& inCount, bool inLarge)
{
    std::vector<Fault> rows;
    auto add = [&](const std::string& inKind, const std::string& inFunction, DWORD inError, uint64_t inCalls,
                   uint64_t inEarly, uint64_t inSpread) {
        for (uint64_t n : GTestSupport::Sample(inCalls, inEarly, inSpread)) {
            Fault fault;
            fault.Phase = inPhase;
            fault.Kind = inKind;
            fault.Nth = n;
            fault.Function = inFunction;
            fault.Error = inError;
            rows.push_back(fault);
        }
    };
    const std::string prefix = "count " + inPhase + " ";
    add("arrays", "-", 0, std::stoull(inCount.First(prefix + "arrays")), inLarge ? 8 : 1, inLarge ? 16 : 2);
    add("all", "-", 0, std::stoull(inCount.First(prefix + "all")), inLarge ? 4 : 1, inLarge ? 16 : 2);
    for (const auto& function : TableFunctions()) {
        const std::string calls = inCount.First(prefix + function.first);
        if (!calls.empty())
            add("call", function.first, function.second, std::stoull(calls), inLarge ? 4 : 1, inLarge ? 4 : 0);
    }
    return rows;
}

// The "within" rows of the first export, from the sessions that counted the
// allocations inside each of those calls (in the order of WithinCalls).
std::vector<Fault> WithinRows(const std::vector<Outcome>& inCounts, bool inLarge)
{
    std::vector<Fault> rows;
    for (size_t i = 0; i < WithinCalls().size(); ++i) {
        const WithinCall& call = WithinCalls()[i];
        const uint64_t count = std::stoull(inCounts[i].First("count export within"));
        for (uint64_t n : GTestSupport::Sample(count, inLarge ? 8 : call.Early, inLarge ? 24 : call.Spread)) {
            Fault fault;
            fault.Kind = "within";
            fault.Nth = n;
            fault.Function = call.Function;
            fault.FilePart = call.FilePart;
            fault.Package = call.Package;
            rows.push_back(fault);
        }
    }
    return rows;
}

// An export request ends in a destructor (the tool's, as an exception
// passes): its settings flush fails at each of its allocations in turn, and
// the request still goes without an exception (which would end the host).
G_TEST_CHILD(RequestEndsUnderFailingAllocations)
{
    GBasicFrameworkCoreLayer core;
    int wrong = 0;
    for (uint64_t nth = 1; nth < 100000; ++nth) {
        GDKTSaveAsProperties* request = new GDKTSaveAsProperties(GString("No Such Relvox"));
        request->GetSettings().SetTrim(true);  // something to flush
        // The framework's allocator takes its blocks from the heap again.
        GAllocator::GetInstance().ReleaseFreeLists(-1);
        HostRuntime::FailAllocationAt(nth, Attempts::All, Callers::ThisModule);
        try {
            delete request;
        } catch (...) {
            ++wrong;
        }
        const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        if (!reached)
            break;
    }
    return wrong == 0 ? 0 : 1;
}

TEST(ExportFaults, ARequestEndsWithoutThrowingWhenItsSettingsCannotBeFlushed)
{
    EXPECT_EQ(0, GTestSupport::RunChild("RequestEndsUnderFailingAllocations"));
}

TEST(ExportFaults, EachFailureOfAnExportIsToldAndTheNextExportGoesThrough)
{
    const bool large = GTestSupport::WholeSweeps();
    // The counts: a plain session's, and the allocations inside each of the
    // watched calls.
    std::vector<Fault> counts(1);
    for (const WithinCall& call : WithinCalls()) {
        Fault count;
        count.Function = call.Function;
        count.FilePart = call.FilePart;
        count.Package = call.Package;
        counts.push_back(count);
    }
    const std::vector<Outcome> counted = RunSessions(counts);
    for (size_t i = 0; i < counts.size(); ++i) {
        ASSERT_EQ(0, counted[i].ExitCode) << counted[i].Text << counted[i].Stack;
        const std::vector<std::string> wrong = Problems(counted[i], counts[i], counted[counts[i].Package ? 1 : 0]);
        ASSERT_TRUE(wrong.empty()) << wrong.front() << "\n" << counted[i].Text;
        if (i != 0) {
            ASSERT_NE("0", counted[i].First("count export within"))
                << "no allocation inside " << counts[i].Watched() << " to fail in an export";
        }
    }
    std::vector<Fault> rows = RowsOf("start", counted[0], large);
    const std::vector<Fault> exportRows = RowsOf("export", counted[0], large);
    rows.insert(rows.end(), exportRows.begin(), exportRows.end());
    const std::vector<Fault> withinRows = WithinRows(std::vector<Outcome>(counted.begin() + 1, counted.end()), large);
    rows.insert(rows.end(), withinRows.begin(), withinRows.end());
    const std::vector<Outcome> outcomes = RunSessions(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string wrong;
        for (const std::string& problem : Problems(outcomes[i], rows[i], counted[rows[i].Package ? 1 : 0]))
            wrong += "  " + problem + "\n";
        EXPECT_TRUE(wrong.empty()) << rows[i].Describe() << ":\n"
                                   << wrong << "what the session reported:\n"
                                   << outcomes[i].Text << outcomes[i].Stack;
    }
}

}  // namespace

}  // namespace ExportFaultTests
