// Context help: callers register a help text for any widget; a help pane
// registers its text area for a scope widget; on every idle tick (signal
// 100) the help handler looks at the cursor and shows the text of an
// entered widget in the pane of its nearest scope, and the earlier text
// again when the widget is left. In modal windows the pane changes at once;
// elsewhere a change waits until the pane has been quiet for 500 ms, shown
// by a time idler that exists only while some pane has a change waiting.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"
#include "core/GTimer.h"

class QTextEdit;
class QWidget;

// One registered help pane: its text area and the texts of the widgets
// entered, the most recent last.
struct GQUIHelpPaneState {
    enum : int { cDelayMilliseconds = 500 };

    struct Entry {
        QWidget* Widget;
        GString Text;
    };

    explicit GQUIHelpPaneState(QTextEdit* inTextArea) : fTextArea(inTextArea), fDelay(cDelayMilliseconds) {}

    QTextEdit* fTextArea;
    GTable<Entry> fTextStack;
    GTimer fDelayTimer;
    int fDelay;
};

class GQUIHelpHandler {
public:
    // Created by the library's start-up, deleted by its shut-down.
    static void Initialize();
    static void Finalize();
    static bool IsInitialized();

    // One pane per scope: a newer registration replaces the older record.
    static void RegisterHelpPane(QWidget* inScope, QTextEdit* inTextArea);
    static void UnregisterHelpPane(QWidget* inScope);

    // A widget keeps the first text registered for it (remove it to change
    // it). Returns the text now registered (the pool's text without handler).
    static const GString& SetHelpText(QWidget* inWidget, int32_t inStringID);
    static void SetHelpText(QWidget* inWidget, const GString& inText);
    // Forgets the widget's text; to be called before the widget goes.
    static void RemoveHelpText(QWidget* inWidget);

    // What entering and leaving the widget does.
    static void ShowHelp(QWidget* inWidget, int32_t inStringID);
    static void ShowHelp(QWidget* inWidget, const GString& inText);
    static void HideHelp(QWidget* inWidget);

    // Sets the text of the pane serving the widget at once and cancels its
    // pending change; the text stack stays.
    static void SetHelpPaneText(QWidget* inWidget, int32_t inStringID);
    static void SetHelpPaneText(QWidget* inWidget, const GString& inText);

    // The widget or its nearest ancestor that is a registered scope; null
    // when there is none.
    static QWidget* FindHelpScope(QWidget* inWidget);

    // Shows the text of every pending pane whose delay has passed.
    static void UpdatePendingPanes();

    // For inspection: the number of panes waiting, and whether the time
    // idler exists.
    static int32_t GetPendingCount();
    static bool HasTimeIdler();

private:
    static GQUIHelpPaneState* FindRecord(QWidget* inScope);
    static void AddPendingPane(GQUIHelpPaneState* inRecord);
    static void RemovePendingPane(GQUIHelpPaneState* inRecord);
    static void UpdateTimeIdler();
};
