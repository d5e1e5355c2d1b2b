// The host simulator program: loads the plug-in library as the host does,
// shows what the plug-in registered, asks for the states of its actions
// without and with the documents of a document file, performs the about
// action and unloads. Exit code 1 when the plug-in broke a rule of the host
// (a breach in the call log, or references left), 2 when it cannot be loaded.
//
//   hostsim <plug-in library> [<document file>]
#include <QApplication>

#include <cstdio>
#include <stdexcept>

#include "shim/hostsim/SimHost.h"

namespace {

const ActionID cAboutAction = 1674240;
const std::vector<ActionID> cExportActions = {1674244, 1674246};

void PrintStates(SimHost& ioHost, const char* inSituation)
{
    std::printf("Action states %s:\n", inSituation);
    for (const SimActionState& state : ioHost.RefreshActionStates(cExportActions))
        std::printf("  %u %s  \"%s\"\n", state.Action, state.Enabled ? "enabled " : "disabled",
                    state.MenuText.GetUTF8String().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // The host's Qt application comes first, so the plug-in shares it.
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostsim <plug-in library> [<document file>]\n");
        return 2;
    }
    SimDocumentSet documents;
    if (argc > 2) {
        try {
            documents = SimDocumentSet::ReadFile(argv[2]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "hostsim: %s: %s\n", argv[2], error.what());
            return 2;
        }
    }

    SimHost host;
    if (!host.Load(argv[1])) {
        std::fprintf(stderr, "hostsim: %s\n", host.GetError().c_str());
        return 2;
    }
    std::printf("Loaded %s\n", argv[1]);
    std::printf("Implementations registered:");
    for (ImplementationID id : host.GetRegisteredImplementations())
        std::printf(" %u", id);
    std::printf("\n");

    host.RunStartupServices();
    std::printf("Actions added by the startup service:\n");
    for (const SimAction& action : host.GetActionManager().GetActions())
        std::printf("  %u  component %u  shortcut area \"%s\"\n", action.Action, action.Component,
                    action.Area.GetUTF8String().c_str());
    std::printf("Menu items:\n");
    for (const SimMenuItem& item : host.GetMenuManager().GetItems())
        std::printf("  %u  \"%s\" at %.1f\n", item.Action, item.Path.GetUTF8String().c_str(), item.Position);

    PrintStates(host, "with no document and no book");
    host.SetDocuments(documents);
    if (argc > 2) {
        std::printf("Documents of %s: front \"%s\", active book \"%s\"\n", argv[2], documents.Front.c_str(),
                    documents.ActiveBook.c_str());
        PrintStates(host, "with these documents");
    }
    std::printf("Shortcuts registered (every refresh registers them again):\n");
    for (const SimShortcut& shortcut : host.GetShortcutManager().GetShortcuts())
        std::printf("  %u  \"%s\" key %d modifiers %d\n", shortcut.Action, shortcut.Context.GetUTF8String().c_str(),
                    shortcut.Key, shortcut.Modifiers);

    host.RunAction(cAboutAction);
    for (const SimAlert& alert : host.GetAlerts())
        std::printf("About box (answered \"%s\"): %s\n", alert.Buttons[0].c_str(), alert.Text.c_str());

    host.Unload();
    std::printf("Unloaded.\n");

    int result = 0;
    for (const std::string& breach : host.GetLog().Breaches()) {
        std::printf("BREACH: %s\n", breach.c_str());
        result = 1;
    }
    for (const std::string& object : host.UnbalancedObjects()) {
        std::printf("UNBALANCED: %s\n", object.c_str());
        result = 1;
    }
    if (result == 0)
        std::printf("The plug-in kept the host's rules: no breach, every reference released.\n");
    return result;
}
