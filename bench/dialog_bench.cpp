// The export dialog opened and cancelled with 400 Relvoxes registered: the
// list read from the printer processor's registry (with each Relvox's name
// and cache id), sorted and filled, the chosen Relvox's package read for its
// request, the dialog shown, Cancel pressed, and the package choices of
// Relvoxes that have gone forgotten. The registry and the packages are made
// once, in a Windows root of the program's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "bench/OffscreenWorld.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "platform/GPathName.h"
#include "plugin/GDKTSaveAsAction.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUDialogOptions.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "tests/support/TestRoot.h"
#include "tools/printerprocessor/PPPackageWriter.h"
#include "ui/GQUILayer.h"

namespace {
namespace DialogBenchLocal {

const int cRelvoxes = 400;

// The action behind the dialog: Cancel never reaches it.
class NoExport : public GDKTSaveAsAction {
protected:
    bool ExportPDF(GDKTSaveAsProperties&, const GPathName&) override { return false; }
    bool Package(const GPathName&) override { return false; }
};

// The program's world: a Windows root of its own, Qt offscreen, the
// user-interface layer with the plug-in's preferences in memory, and the
// registry with the Relvoxes, each with a package in a cache folder of its own.
class World {
public:
    World()
    {
        fApplication = OffscreenWorld::Start("dialog_bench");
        fCore = new GBasicFrameworkCoreLayer;
        GQUILayer::Initialize();
        GPreferences::SetPrefModule(-3, new GPrefMemoryModule(), true);
        GQUILayer::SetGeometrySettingsPath(
            GPathName(("Z:" + GTestSupport::PrivateRootFolder() + "/geometry.ini").c_str()));
        GPPRegistry registry;
        for (int i = 0; i < cRelvoxes; ++i) {
            const GString relvox(("Relvox " + std::to_string(i)).c_str());
            GPPActorInfo info;
            info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName("812/app.exe");
            info.fContextFilePath = GPPRegistry::GetCacheFolder() / GPathName("Settings") /
                                    GPathName(("id" + std::to_string(i)).c_str()) / GPathName("Relvox.zip");
            info.fPDFSettings = GString(("Proof " + std::to_string(cRelvoxes - i)).c_str());
            info.fRelvoxName = relvox;
            info.fIsPlugin = true;
            try {
                PPPackageWriter::WriteRelvoxPackage(info.fContextFilePath, relvox);
                fReady = registry.AddActor(relvox, info);
            } catch (const GException&) {
                fReady = false;
            }
            if (!fReady)
                break;
        }
        fAction = new NoExport;
        BuildDocumentExportOptions(fOptions);
    }

    void End() { GTestSupport::RemovePrivateRoot(); }

    bool IsReady() const { return fReady; }
    GDKTSaveAsAction* Action() { return fAction; }
    GDQPUDialogOptions& Options() { return fOptions; }

private:
    QApplication* fApplication;
    GBasicFrameworkCoreLayer* fCore;
    GDKTSaveAsAction* fAction;
    GDQPUDialogOptions fOptions;
    bool fReady = false;
};

World& TheWorld()
{
    return OffscreenWorld::Of<World>();
}

void OpenAndCancel(benchmark::State& ioState)
{
    World& world = TheWorld();
    if (!world.IsReady()) {
        ioState.SkipWithError("the Relvoxes could not be registered");
        return;
    }
    for (auto _ : ioState) {
        GDKTSaveAsTool tool(world.Action(), &world.Options());
        GDQPUSaveAsKalveredPDFDialog dialog(GString("Export to Relvox"), &tool);
        QPushButton* cancel = dialog.findChild<QDialogButtonBox*>("mButtons")->button(QDialogButtonBox::Cancel);
        QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
        dialog.exec();
    }
}

}  // namespace DialogBenchLocal
}  // namespace

BENCHMARK(DialogBenchLocal::OpenAndCancel)->Unit(benchmark::kMillisecond)->UseRealTime();
