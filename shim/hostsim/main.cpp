// The host simulator program: loads the plug-in library as the host does,
// shows what the plug-in registered, asks for the states of its actions
// without and with the documents of a document file, performs the about
// action and unloads. With --export, a simulated user then runs one export
// through the plug-in's export dialog: it picks the PDF setting, the pages
// and the package choice, saves a picture of the dialog as shown and
// presses OK; the message boxes the export shows are read and answered.
// The page adjustments asked for (bleed, marks, weight, offset) are made in
// the dialog's "Options" pane before the picture. Without a display the
// program runs offscreen.
// Exit code 1 when the plug-in broke a rule of the host (a breach in the
// call log, or references left) or the export dialog could not be played,
// 2 when it cannot be loaded or the arguments are wrong, 3 when the export
// was played but ended in an error (a box with the error icon, or the host's
// alert): what the user exported did not reach the printer processor; 4 when
// the host itself ran out of memory (it says so and ends, as a host does); 5
// when the host could not start its window system (Qt's platform or its
// fonts), before it loads the plug-in.
//
//   hostsim --help
//   hostsim <plug-in library> [<document file> [--export document|book] ...]
#include <QApplication>
#include <QFontDatabase>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <new>
#include <optional>
#include <stdexcept>

#include "shim/hostsim/SimExportChoice.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimStartUpWatch.h"

namespace {

const char* const cUsage =
    "usage: hostsim <plug-in library> [<document file> [options]]\n"
    "       hostsim --help\n"
    "Loads the plug-in as the host does, runs its startup service, asks for the\n"
    "states of its actions (with the documents and books of the document file),\n"
    "shows the about box and unloads; every call is checked against the host's\n"
    "rules. Exit codes:\n"
    "  0  no breach, every reference released, and the export asked for (if any)\n"
    "     ended without an error\n"
    "  1  a breach, a reference left, or an export dialog not played as asked\n"
    "  2  wrong arguments, or a plug-in or document file that cannot be loaded\n"
    "  3  the export was played but ended in an error box (its text is printed):\n"
    "     what was exported did not reach the printer processor\n"
    "  4  the host itself ran out of memory (it says so and ends)\n"
    "  5  the host could not start its window system (Qt's platform plug-in or\n"
    "     its fonts); it says so and ends before it loads the plug-in\n"
    "Options after the document file (a simulated user in the export dialog):\n"
    "  --export document|book   export the front document or the active book\n"
    "  --pdf-setting <name>     the Relvox chosen in the PDF-settings list\n"
    "  --pages <range>          \"Range:\" clicked and these pages typed\n"
    "  --package yes|no         the file-package box checked or not\n"
    "  --bleed <points>         \"Bleed:\" checked and the amount typed\n"
    "  --marks <list>           mark boxes checked, comma-separated: crop, bleed,\n"
    "                           registration, colorbars, pageinfo\n"
    "  --weight <item>          the mark weight chosen: \"0.125 pt\", \"0.25 pt\", \"0.50 pt\"\n"
    "  --offset <points>        the mark offset typed\n"
    "  --picture <png file>     a picture of the dialog as shown before OK\n"
    "Without a display (DISPLAY and WAYLAND_DISPLAY unset or empty) the program\n"
    "runs offscreen.\n";

const ActionID cAboutAction = 1674240;
const std::vector<ActionID> cExportActions = {1674244, 1674246};

// The host's alerts from the one numbered inFrom on.
void PrintAlerts(const SimHost& inHost, size_t inFrom)
{
    const std::vector<SimAlert>& alerts = inHost.GetAlerts();
    for (size_t index = inFrom; index < alerts.size(); ++index)
        std::printf("  host alert: %s\n", alerts[index].Text.c_str());
}

// The states of the export actions, and what the plug-in told in the host's
// alert while the host asked for them (a start that failed).
void PrintStates(SimHost& ioHost, const char* inSituation)
{
    std::printf("Action states %s:\n", inSituation);
    const size_t alertsBefore = ioHost.GetAlerts().size();
    for (const SimActionState& state : ioHost.RefreshActionStates(cExportActions))
        std::printf("  %u %s  \"%s\"\n", state.Action, state.Enabled ? "enabled " : "disabled",
                    state.MenuText.GetUTF8String().c_str());
    PrintAlerts(ioHost, alertsBefore);
}

enum ExitCode {
    cKept = 0,
    cBroken = 1,
    cWrongArguments = 2,
    cExportFailed = 3,
    cOutOfMemory = 4,
    cWindowSystemFailed = 5
};

// How an export through the dialog ended.
enum class ExportEnd { Done, NotPlayed, Failed };

// Whether the variable holds a value: Qt's platforms take an empty one for
// none, so an empty DISPLAY is no display.
bool IsSet(const char* inName)
{
    const char* value = std::getenv(inName);
    return value != nullptr && value[0] != 0;
}

struct ExportArguments {
    ActionID Action = 0;  // 0: no export
    SimExportChoice Choice;
    std::string Marks;  // the marks as given
};

// The mark boxes of a comma-separated list of mark names; false for an unknown name.
bool MarkBoxes(const std::string& inList, std::vector<std::string>& outBoxes)
{
    const std::vector<std::pair<std::string, std::string>> names = {{"crop", "mCrop"},
                                                                    {"bleed", "mBleedMarks"},
                                                                    {"registration", "mRegistration"},
                                                                    {"colorbars", "mColorBars"},
                                                                    {"pageinfo", "mPageInfo"}};
    std::istringstream parts(inList);
    std::string part;
    while (std::getline(parts, part, ',')) {
        auto found = std::find_if(names.begin(), names.end(), [&](const auto& name) { return name.first == part; });
        if (found == names.end())
            return false;
        outBoxes.push_back(found->second);
    }
    return !outBoxes.empty();
}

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
        else if (std::strcmp(option, "--bleed") == 0)
            outArguments.Choice.Bleed = value;
        else if (std::strcmp(option, "--weight") == 0)
            outArguments.Choice.Weight = value;
        else if (std::strcmp(option, "--offset") == 0)
            outArguments.Choice.Offset = value;
        else if (std::strcmp(option, "--marks") == 0 && MarkBoxes(value, outArguments.Choice.Boxes))
            outArguments.Marks = value;
        else
            return false;
    }
    return true;
}

// The export through the dialog, played by the simulated user: not played
// when the dialog could not be played as asked, failed when the plug-in
// reported an error (a box with the error icon, or the host's alert).
ExportEnd RunExport(SimHost& ioHost, const ExportArguments& inArguments, SimUser& ioUser)
{
    const size_t boxesBefore = ioUser.GetMessageBoxes().size();
    SimExportDialogSeen seen;
    ioUser.WhenDialog(MakeExportSteps(inArguments.Choice, seen));
    std::printf("\nThe user exports the %s:\n", inArguments.Action == cExportActions[0] ? "front document" : "active book");
    const size_t alertsBefore = ioHost.GetAlerts().size();
    ioHost.RunAction(inArguments.Action);
    std::printf("  dialog \"%s\" offered the PDF settings:", seen.Title.c_str());
    for (const std::string& setting : seen.PDFSettings)
        std::printf(" \"%s\"", setting.c_str());
    const SimExportChoice& choice = inArguments.Choice;
    std::printf("\n  chose \"%s\", pages %s, package box %s", choice.PDFSetting.c_str(),
                seen.RangeTyped.empty() ? "all" : ("\"" + seen.RangeTyped + "\"").c_str(),
                seen.PackageShown ? "shown" : "hidden");
    if (!choice.Bleed.empty())
        std::printf(", bleed %s", choice.Bleed.c_str());
    if (!inArguments.Marks.empty())
        std::printf(", marks %s", inArguments.Marks.c_str());
    if (!choice.Weight.empty())
        std::printf(", weight %s", choice.Weight.c_str());
    if (!choice.Offset.empty())
        std::printf(", offset %s", choice.Offset.c_str());
    std::printf("; %s\n", seen.PressedOK ? "pressed OK" : "did not press OK");
    if (!inArguments.Choice.Picture.empty())
        std::printf("  picture of the dialog as shown: %s\n", inArguments.Choice.Picture.c_str());
    for (const SimExportRecord& record : ioHost.GetExports()) {
        std::printf("  the host exported \"%s\", pages", record.DocumentName.c_str());
        for (int32_t page : record.Pages)
            std::printf(" %d", page);
        std::printf(", to %s (%s)\n", record.OutputPath.c_str(), record.Result == kSuccess ? "done" : "failed");
    }
    bool failed = false;
    const std::vector<SimMessageBox>& boxes = ioUser.GetMessageBoxes();
    for (size_t index = boxesBefore; index < boxes.size(); ++index) {
        const SimMessageBox& box = boxes[index];
        std::printf("  %s \"%s\": %s\n", box.Error ? "error box" : "message box", box.Title.c_str(), box.Text.c_str());
        failed = failed || box.Error;
    }
    // The plug-in tells an error in the host's alert while none of its own
    // boxes can be shown.
    PrintAlerts(ioHost, alertsBefore);
    failed = failed || ioHost.GetAlerts().size() > alertsBefore;
    const bool played = seen.Failures.empty() && ioUser.GetProblems().empty();
    for (const std::string& failure : seen.Failures)
        std::printf("  NOT DONE: %s\n", failure.c_str());
    for (const std::string& problem : ioUser.GetProblems())
        std::printf("  NOT DONE: %s\n", problem.c_str());
    if (!played)
        return ExportEnd::NotPlayed;
    if (failed) {
        std::printf("  EXPORT FAILED: the export ended in an error\n");
        return ExportEnd::Failed;
    }
    return ExportEnd::Done;
}

int RunHost(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(cUsage, stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs(cUsage, stderr);
        return cWrongArguments;
    }
    // No display to show windows on: the host runs offscreen.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The host's Qt application comes first, so the plug-in shares it, and
    // the fonts with it, as a host reads them before any plug-in: what
    // fails there is the host's own.
    std::optional<SimStartUpWatch> startUp(std::in_place, cWindowSystemFailed);
    QApplication application(argc, argv);
    const QFontDatabase fonts;
    startUp.reset();
    ExportArguments exportArguments;
    if (!ParseExportArguments(argc, argv, exportArguments)) {
        std::fprintf(stderr, "hostsim: unknown option or missing value (hostsim --help lists the options)\n");
        return cWrongArguments;
    }
    SimDocumentSet documents;
    if (argc > 2) {
        try {
            documents = SimDocumentSet::ReadFile(argv[2]);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "hostsim: %s: %s\n", argv[2], error.what());
            return cWrongArguments;
        }
    }

    // The user answers every message box from now on, also those of the
    // about action and of the plug-in's shut-down.
    SimUser user;
    SimHost host;
    if (!host.Load(argv[1])) {
        std::fprintf(stderr, "hostsim: %s\n", host.GetError().c_str());
        for (const std::string& breach : host.GetLog().Breaches())
            std::printf("BREACH: %s\n", breach.c_str());
        return host.GetLog().Breaches().empty() ? cWrongArguments : cBroken;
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
    for (const SimMenuItem& item : host.GetMenuManager().GetItems()) {
        // The position with one decimal and a point, whatever the user's
        // locale (room for the 309 digits of the largest double).
        char position[320];
        const std::to_chars_result written =
            std::to_chars(position, position + sizeof(position), item.Position, std::chars_format::fixed, 1);
        std::printf("  %u  \"%s\" at %.*s\n", item.Action, item.Path.GetUTF8String().c_str(),
                    static_cast<int>(written.ptr - position), position);
    }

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

    const ExportEnd exported =
        exportArguments.Action == 0 ? ExportEnd::Done : RunExport(host, exportArguments, user);

    const size_t boxesBefore = user.GetMessageBoxes().size();
    const size_t alertsBefore = host.GetAlerts().size();
    host.RunAction(cAboutAction);
    for (size_t index = alertsBefore; index < host.GetAlerts().size(); ++index) {
        const SimAlert& alert = host.GetAlerts()[index];
        std::printf("About box (answered \"%s\"): %s\n", alert.Buttons[0].c_str(), alert.Text.c_str());
    }
    for (size_t index = boxesBefore; index < user.GetMessageBoxes().size(); ++index) {
        const SimMessageBox& box = user.GetMessageBoxes()[index];
        std::printf("About: %s \"%s\": %s\n", box.Error ? "error box" : "message box", box.Title.c_str(),
                    box.Text.c_str());
    }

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
    if (!kept || exported == ExportEnd::NotPlayed)
        return cBroken;
    return exported == ExportEnd::Failed ? cExportFailed : cKept;
}

}  // namespace

int main(int argc, char** argv)
{
    // What the host printed stays in its output however it ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The host survives its own allocation failures as a host does: it says
    // so and ends by itself, with an exit code of its own.
    try {
        return RunHost(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("hostsim: out of memory\n", stderr);
        return cOutOfMemory;
    }
}
