/*
 * Registers the plug-in's export actions with the host at startup. Startup walks a constant table
 * and, for each row, adds the action first and then the menu item that refers to it by the same
 * action ID. The whole walk runs inside GIDDQPEdgeSupport::Guard, and the class keeps no state of
 * its own between calls.
 */
#include "plugin/host/GIDDQPStartupShutdown.h"

#include "plugin/host/GIDDQPActionSupport.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/host/GIDDQPIDs.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

namespace {

struct ExportActionRow {
    ActionID Action;
    const char* ShortcutArea;
    const char* MenuPath;
    double Position;
};

const ExportActionRow cExportActions[] = {
    {kGIDDQPExportDocumentActionID, "KBSCE File menu", "Main:&File", 1301.0},
    {kGIDDQPExportBookActionID, "KBSCE Palette Menus: Book: ", "BookPanelPopup", 1101.0},
};

}  // namespace

GIDDQPStartupShutdown::GIDDQPStartupShutdown(IPMUnknown* inBoss) : CPMUnknown<IStartupShutdownService>(inBoss)
{
}

IPMUnknown* GIDDQPStartupShutdown::QueryInterface(PMIID inInterface) const
{
    if (!fBoss)
        return nullptr;
    if (inInterface == IID_ISTARTUPSHUTDOWN) {
        fBoss->AddRef();
        return fBoss;
    }
    return fBoss->QueryInterface(inInterface);
}

void GIDDQPStartupShutdown::Startup()
{
    GIDDQPEdgeSupport::Guard([] {
        InterfacePtr<IActionManager> actionManager(QueryApplicationActionManager());
        // The menu manager is queried from the action manager, so both are checked before the
        // first row; if either is missing, nothing is registered.
        InterfacePtr<IMenuManager> menuManager(actionManager.get(), IID_IMENUMANAGER);
        if (!actionManager || !menuManager)
            return;
        for (const ExportActionRow& row : cExportActions) {
            // Skipping a known action also skips its menu item, so a repeated start does not add
            // that item twice.
            if (actionManager->IsKnownAction(&row.Action))
                continue;  // a host that keeps its action list knows it from an earlier run
            actionManager->AddAction(kGIDDQPActionComponentImpl, row.Action, PMString(""),
                                     PMString(row.ShortcutArea), 0, 1, 0, 1);
            menuManager->AddMenuItem(row.Action, PMString(row.MenuPath), row.Position, kFalse, kFalse);
        }
    });
}

void GIDDQPStartupShutdown::Shutdown()
{
}
