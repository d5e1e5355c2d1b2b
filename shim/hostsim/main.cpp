// The host simulator program: loads the plug-in library as the host does,
// shows what the plug-in registered, asks for the states of its actions
// without and with the documents of a document file, performs the about
// action and unloads. With --export, a simulated user then runs one export
// through the plug-in's export dialog: it picks the PDF setting, the pages
// and the package choice, saves a picture of the dialog as shown and
// presses OK; the message boxes the export shows are read and answered.
// Exit code 1 when the plug-in broke a rule of the host (a breach in the
// call log, or references left) or the export dialog could not be played,
// 2 when it cannot be loaded or the arguments are wrong.
//
//   hostsim <plug-in library> [<document file> [--export document|book]
//           [--pdf-setting <name>] [--pages <range>] [--package yes|no]
//           [--picture <png file>]]
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "shim/hostsim/SimExportChoice.h"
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

struct ExportArguments {
    ActionID Action = 0;  // 0: no export
    SimExportChoice Choice;
};

// The options after the document file; false for an unknown one.
bool ParseExportArguments(int argc, char** argv, ExportArguments& outArguments)
{
    for (int index = 3; index < argc; ++index) {
        const char* option = argv[index];
        if (index + 1 >= argc)
            return false;
        const std::string value = argv[++index];
        if (std::strcmp(option, "--export") == 0 && (value == "document" || value == "book"))
            outArguments.Action = value == "document" ? cExportActions[0] : cExportActions[1];
        else if (std::strcmp(option, "--pdf-setting") == 0)
            outArguments.Choice.PDFSetting = value;
        else if (std::strcmp(option, "--pages") == 0)
            outArguments.Choice.Pages = value;
        else if (std::strcmp(option, "--package") == 0 && (value == "yes" || value == "no"))
            outArguments.Choice.Package = value == "yes" ? 1 : 0;
        else if (std::strcmp(option, "--picture") == 0)
            outArguments.Choice.Picture = value;
        else
            return false;
    }
    return true;
}

// The export through the dialog, played by a simulated user; false when
// the dialog could not be played as asked.
bool RunExport(SimHost& ioHost, const ExportArguments& inArguments)
{
    SimUser user;
    SimExportDialogSeen seen;
    user.WhenDialog(MakeExportSteps(inArguments.Choice, seen));
    std::printf("\nThe user exports the %s:\n", inArguments.Action == cExportActions[0] ? "front document" : "active book");
    ioHost.RunAction(inArguments.Action);
    std::printf("  dialog \"%s\" offered the PDF settings:", seen.Title.c_str());
    for (const std::string& setting : seen.PDFSettings)
        std::printf(" \"%s\"", setting.c_str());
    std::printf("\n  chose \"%s\", pages %s, package box %s; pressed OK\n",
                inArguments.Choice.PDFSetting.c_str(),
                seen.RangeTyped.empty() ? "all" : ("\"" + seen.RangeTyped + "\"").c_str(),
                seen.PackageShown ? "shown" : "hidden");
    if (!inArguments.Choice.Picture.empty())
        std::printf("  picture of the dialog as shown: %s\n", inArguments.Choice.Picture.c_str());
    for (const SimExportRecord& record : ioHost.GetExports()) {
        std::printf("  the host exported \"%s\", pages", record.DocumentName.c_str());
        for (int32_t page : record.Pages)
            std::printf(" %d", page);
        std::printf(", to %s (%s)\n", record.OutputPath.c_str(), record.Result == kSuccess ? "done" : "failed");
    }
    for (const SimMessageBox& box : user.GetMessageBoxes())
        std::printf("  message box \"%s\": %s\n", box.Title.c_str(), box.Text.c_str());
    bool played = seen.Failures.empty() && user.GetProblems().empty();
    for (const std::string& failure : seen.Failures)
        std::printf("  NOT DONE: %s\n", failure.c_str());
    for (const std::string& problem : user.GetProblems())
        std::printf("  NOT DONE: %s\n", problem.c_str());
    return played;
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
    ExportArguments exportArguments;
    if (!ParseExportArguments(argc, argv, exportArguments)) {
        std::fprintf(stderr, "hostsim: unknown option or missing value\n");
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

    const bool exported = exportArguments.Action == 0 || RunExport(host, exportArguments);

    host.RunAction(cAboutAction);
    for (const SimAlert& alert : host.GetAlerts())
        std::printf("About box (answered \"%s\"): %s\n", alert.Buttons[0].c_str(), alert.Text.c_str());

    host.Unload();
    std::printf("Unloaded.\n");

    bool kept = true;
    for (const std::string& breach : host.GetLog().Breaches()) {
        std::printf("BREACH: %s\n", breach.c_str());
        kept = false;
    }
    for (const std::string& object : host.UnbalancedObjects()) {
        std::printf("UNBALANCED: %s\n", object.c_str());
        kept = false;
    }
    if (kept)
        std::printf("The plug-in kept the host's rules: no breach, every reference released.\n");
    return kept && exported ? 0 : 1;
}
