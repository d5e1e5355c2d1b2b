// The plug-in's exports end to end in a test: the host simulator plays the
// host for the plug-in linked into the test program, the export dialog's
// step is played by a choice the test sets (Relvox, page range, package,
// crop marks), error and information boxes are recorded instead of shown, and
// printer-processor stand-ins run as their own programs with the Relvox.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin/GPluginSettings.h"
#include "shim/hostsim/SimHost.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/support/ShimSettingsScope.h"

namespace ExportTestSupport {

extern const char* const cRelvox;  // "Demo Relvox"

struct ShownError {
    std::string Title;
    std::string Text;
};

// What the export dialog's step chooses.
struct DialogChoice {
    std::string Relvox = cRelvox;
    std::string PageRange;  // empty: all pages
    bool Package = false;
    bool Trim = false;  // true: crop marks on; false: as the Relvox's package has them
    // Page adjustments made on the request's settings after the above.
    std::function<void(GPluginSettings&)> Adjust;
};

// Runs an export to a peer that never takes the job with the sender's polls
// passing through a pause recorder instead of the clock, and checks that the
// sender polled and that every pause was one send poll.
void ExportWithoutWaitingForTheDeafPeer(const std::function<void()>& inExport);

// pdfinfo's output for the file the host wrote (its Windows path); empty
// when it cannot be read.
std::string PdfInfo(const std::string& inWindowsPath);

// Whether a stand-in's job log holds jobs whose paths end with these texts,
// in this order.
bool JobsInOrder(const std::string& inLog, const std::vector<std::string>& inPathEnds);

// The job paths of a stand-in's job log, in the order the jobs came.
std::vector<std::string> JobPaths(const std::string& inLog);

// The folders directly in a Linux folder (links to folders left out).
std::set<std::string> FoldersIn(const std::string& inFolder);

// Starts a printer-processor stand-in that takes inJobs jobs for the Relvox
// (its job log in inJobsLog, its output in inOutput; further arguments, as
// more Relvoxes, in inMore) and waits until it listens. Its process id, also
// when it does not listen; then outWhyNot says why (what the link threw, or
// the stand-in's output), else it is cleared.
pid_t StartListeningRelvox(const std::string& inJobsLog, const std::string& inOutput, int inJobs,
                           std::string& outWhyNot, const std::vector<std::string>& inMore = {});
// The same, waited for by its own words until it registered, so that this
// process neither makes the link's tables first nor holds them.
pid_t StartRegisteredRelvox(const std::string& inJobsLog, const std::string& inOutput, int inJobs,
                            std::string& outWhyNot, const std::vector<std::string>& inMore = {});

// A layer root of a case's own in a child: a fresh folder in the program's
// root with drive C:'s folder, taken as the layer's root by this process and
// the programs it starts while it lives; removed with what it holds at its
// end. No object service serves it until a program's first named object
// starts one.
class CaseRoot {
public:
    explicit CaseRoot(const std::string& inStem);
    ~CaseRoot();
    CaseRoot(const CaseRoot&) = delete;
    CaseRoot& operator=(const CaseRoot&) = delete;

    const std::string& Get() const { return fRoot; }
    // A printer processor registers the Relvox there (StartListeningRelvox,
    // its files <inFiles>.jobs and .peer) and is ended, and the object
    // service it started ends once idle: empty once both happened, else why
    // not.
    std::string RegisterTheRelvoxAndLetTheServiceEnd(const std::string& inFiles) const;

private:
    const std::string fRoot;
    GTestSupport::ShimSettingsScope fSettings;
};

// A host of its own in a child process: starts the host simulator with the
// plug-in of this program over the documents, makes the ready marker (a host
// file) and waits until the go marker exists, then exports the front
// document through the export step of sChoice's defaults. Exit code 0 when
// the export succeeded without an error box or alert and the host's rules
// were kept; 1 when the go marker never came, 2 when the plug-in did not
// start (at the start and again at the export the user asks for), 3 for an
// error box, an alert or a failed export (what was shown goes to standard
// error, as do the alerts of a plug-in that did not start), 4 for a breach
// of the host's rules. The error boxes shown go to outErrors when given, or
// the host's alerts (without a title) of a plug-in that did not start. Called again in the process, it starts another
// host beside the plug-in's link as the first left it, and tells only its own export's boxes.
int RunHostExport(const std::string& inDocuments, const std::string& inReadyMarker, const std::string& inGoMarker,
                  std::vector<ShownError>* outErrors = nullptr);

// Three documents (four pages, the first in US Letter), the book
// "Catalogue.indb" of them in that order, and the lines that follow.
std::string CatalogueWith(const std::string& inMore);

class ExportTest : public PluginTest {
public:
    // The dialog's choice for the next export.
    static DialogChoice sChoice;

protected:
    // Records the error boxes, plays the dialog with sChoice and starts the
    // action component (and with it the printer-processor link).
    void SetUp() override;
    void TearDown() override;
    // A stand-in with the Relvox that listens and takes inJobs jobs (or one
    // that registers and never listens); its process id, or 0. Its log of
    // the jobs taken is fLog.
    int StartPeer(const std::string& inName, int inJobs, bool inListen = true,
                  const std::vector<std::string>& inMore = std::vector<std::string>());
    // A stand-in with the Relvox and the further options, once its output
    // shows the text (it need not come to listen); its process id, or 0.
    int StartPeerShowing(const std::string& inName, int inJobs, const std::vector<std::string>& inOptions,
                         const std::string& inText);
    // Unloads the plug-in and starts it again (startup services, action
    // component), the recorder in place: what the host does at its next
    // launch.
    void RestartPlugIn();
    // The errors shown since SetUp (or the last ClearShownErrors).
    static const std::vector<ShownError>& ShownErrors();
    static void ClearShownErrors();
    // The information boxes shown since SetUp.
    static const std::vector<ShownError>& ShownInformation();

    StandInSupport::StandInPeers fPeers;
    std::string fLog;
};

}  // namespace ExportTestSupport
