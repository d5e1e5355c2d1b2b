// The whole export of a 50-page document, PDF and package, as the host
// simulator plays it: the host runs the plug-in's export action, the export
// dialog's step is the usual choice (the Relvox, all pages, the package),
// and the printer-processor stand-in, its own program, takes both jobs.
// The time of one export is split into the host's own work (the simulated
// PDF export, package and report), the hand-over (from the host's last
// command to the end of the action: the jobs are written and posted, and
// the plug-in waits until the stand-in has taken them) and the plug-in's
// own work (the rest: start of the action, the Relvox's settings out of its
// package, preferences, fonts, the export set-up). The counters give each
// part in milliseconds and the plug-in's share of the whole in percent.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/OffscreenWorld.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUserMessage.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPIDs.h"
#include "shim/host/PlugIn.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimWorkTime.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/TestRoot.h"

PLUGIN_DECL IPlugIn* GetPlugIn();

namespace {
namespace ExportBenchLocal {

const char* const cRelvox = "Demo Relvox";
const int cPages = 50;

// Errors are counted rather than shown: an export that fails is no figure.
int sShownErrors = 0;

class CountingUserMessage : public GUserMessage {
public:
    void ShowErrorMessage(const GString&, const GString&) const override { ++sShownErrors; }
};

void RunDialog(GDKTSaveAsTool& ioTool, const GString&)
{
    ioTool.SetRelvoxName(GString(cRelvox));
    ioTool.GetSettings().SetIncludeFilePackage(true);
    ioTool.SendProperties();
}

std::string Document()
{
    std::string text = "document \"Annual Report.indd\"\n";
    for (int page = 0; page < cPages; ++page)
        text += "  page 595.276 841.89\n";
    return text + "front \"Annual Report.indd\"\n";
}

// The program's world: a Windows root of its own, Qt offscreen, the
// framework, the host with the plug-in linked into this program, and one
// stand-in that takes every job.
class World {
public:
    World()
    {
        fApplication = OffscreenWorld::Start("export_bench");
        fCore = new GBasicFrameworkCoreLayer;
        fHost = new SimHost;
        fHost->Adopt(GetPlugIn());
        GIDDQPActionComponent::SetExportDialogRunner(&RunDialog);
        fHost->GetActionComponent();  // starts the printer-processor link
        GUserMessage::SetInstance(new CountingUserMessage);
        fHost->SetDocuments(SimDocumentSet::Parse(Document()));
        fStandIn = StartStandIn();
    }

    // The process ends the world: the stand-in is stopped and the root goes.
    void End()
    {
        StandInSupport::StopStandIn(fStandIn);
        fStandIn = 0;
        GTestSupport::RemovePrivateRoot();
    }

    SimHost& Host() { return *fHost; }
    bool IsReady() const { return fStandIn > 0; }

private:
    // The stand-in with the Relvox, listening; its process id, or 0 when it
    // did not come to listen.
    static int StartStandIn()
    {
        const std::string output = GTestSupport::PrivateRootFolder() + "/standin.out";
        const pid_t standIn = StandInSupport::StartStandIn({"--relvox", cRelvox, "--jobs", "1000000"}, output);
        if (StandInSupport::WaitUntilListening(standIn))
            return standIn;
        StandInSupport::StopStandIn(standIn);
        return 0;
    }

    QApplication* fApplication;
    GBasicFrameworkCoreLayer* fCore;
    SimHost* fHost;
    int fStandIn = 0;
};

World& TheWorld()
{
    return OffscreenWorld::Of<World>();
}

double Milliseconds(SimWorkTime::Clock::duration inTime)
{
    return std::chrono::duration<double, std::milli>(inTime).count();
}

void ExportWithPackage(benchmark::State& ioState)
{
    World& world = TheWorld();
    if (!world.IsReady()) {
        ioState.SkipWithError("the printer-processor stand-in did not start");
        return;
    }
    SimWorkTime::Clock::duration whole{}, host{}, handOver{};
    for (auto _ : ioState) {
        const int errors = sShownErrors;
        const SimWorkTime::Clock::duration hostBefore = SimWorkTime::GetTotal();
        const SimWorkTime::Clock::time_point start = SimWorkTime::Clock::now();
        world.Host().RunAction(kGIDDQPExportDocumentActionID);
        const SimWorkTime::Clock::time_point end = SimWorkTime::Clock::now();
        if (sShownErrors != errors) {
            ioState.SkipWithError("the export showed an error");
            break;
        }
        whole += end - start;
        host += SimWorkTime::GetTotal() - hostBefore;
        handOver += end - SimWorkTime::GetLastEnd();
    }
    const double count = static_cast<double>(ioState.iterations());
    if (count == 0)
        return;
    const double plugIn = Milliseconds(whole - host - handOver);
    ioState.counters["host_ms"] = Milliseconds(host) / count;
    ioState.counters["handover_ms"] = Milliseconds(handOver) / count;
    ioState.counters["plugin_ms"] = plugIn / count;
    ioState.counters["plugin_pct"] = 100.0 * plugIn / Milliseconds(whole);
}

}  // namespace ExportBenchLocal
}  // namespace

BENCHMARK(ExportBenchLocal::ExportWithPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
