/*
 * Decides which help text stands in which pane, and when. The listener reports widgets entered and
 * left through ShowHelp and HideHelp, which find the nearest registered scope above the widget and
 * change the text stack of that scope's record. Outside modal windows the record then joins a
 * pending list, and a time idler calls UpdatePendingPanes until that list is empty. All state sits
 * in one static HelpHandlerState, so Initialize must run before help texts can be stored.
 */
#include "ui/GQUIHelpHandler.h"

#include <QTextEdit>
#include <QWidget>

#include "core/GAutoPtr.h"
#include "core/GDict.h"
#include "io/GStringPool.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIHelpHandlerListener.h"

namespace {

struct HelpHandlerState {
    HelpHandlerState() : fRegistry(7) {}

    GAutoPtr<GQUIHelpHandlerListener> fListener;
    // Owns its records by hand: RegisterHelpPane creates them and UnregisterHelpPane deletes them.
    GDict<QWidget*, GQUIHelpPaneState*> fRegistry;
    // Borrowed pointers into the registry, each listed at most once; a record must leave this list
    // before it is deleted.
    GTable<GQUIHelpPaneState*> fPending;
    GAutoPtr<GQUIHelpHandlerTimeIdler> fTimeIdler;
};

HelpHandlerState& HelpState()
{
    static HelpHandlerState sState;
    return sState;
}

void ShowText(GQUIHelpPaneState* inRecord, const GString& inText)
{
    if (inRecord->fTextArea != nullptr)
        inRecord->fTextArea->setText(GQStringSupport::ToQString(inText));
}

}  // namespace

void GQUIHelpHandler::Initialize()
{
    if (HelpState().fListener.IsNull())
        HelpState().fListener.Reset(new GQUIHelpHandlerListener());
}

void GQUIHelpHandler::Finalize()
{
    // Only the listener goes, with the texts it holds; registered panes stay and serve again after
    // the next Initialize.
    HelpState().fListener.Reset();
}

bool GQUIHelpHandler::IsInitialized()
{
    return !HelpState().fListener.IsNull();
}

GQUIHelpPaneState* GQUIHelpHandler::FindRecord(QWidget* inScope)
{
    // The dictionary returns the address of its stored pointer, hence the double pointer; null
    // means the scope has no pane.
    GQUIHelpPaneState** record = HelpState().fRegistry.Find(inScope);
    return record != nullptr ? *record : nullptr;
}

void GQUIHelpHandler::RegisterHelpPane(QWidget* inScope, QTextEdit* inTextArea)
{
    if (inScope == nullptr)
        return;
    // A newer pane replaces the older record, which leaves the pending list
    // before it goes.
    UnregisterHelpPane(inScope);
    HelpState().fRegistry.Set(inScope, new GQUIHelpPaneState(inTextArea));
}

void GQUIHelpHandler::UnregisterHelpPane(QWidget* inScope)
{
    GQUIHelpPaneState* record = FindRecord(inScope);
    if (record == nullptr)
        return;
    // Must come before the delete, or UpdatePendingPanes would follow a dangling pointer.
    RemovePendingPane(record);
    delete record;
    HelpState().fRegistry.Remove(inScope);
}

const GString& GQUIHelpHandler::SetHelpText(QWidget* inWidget, int32_t inStringID)
{
    const GString& text = GStringPool::GetString(inStringID);
    if (HelpState().fListener.IsNull())
        return text;
    return HelpState().fListener->SetHelpText(inWidget, text);
}

void GQUIHelpHandler::SetHelpText(QWidget* inWidget, const GString& inText)
{
    if (!HelpState().fListener.IsNull())
        HelpState().fListener->SetHelpText(inWidget, inText);
}

void GQUIHelpHandler::RemoveHelpText(QWidget* inWidget)
{
    if (!HelpState().fListener.IsNull())
        HelpState().fListener->RemoveHelpText(inWidget);
}

void GQUIHelpHandler::ShowHelp(QWidget* inWidget, int32_t inStringID)
{
    ShowHelp(inWidget, GStringPool::GetString(inStringID));
}

void GQUIHelpHandler::ShowHelp(QWidget* inWidget, const GString& inText)
{
    QWidget* scope = FindHelpScope(inWidget);
    if (scope == nullptr)
        return;
    GQUIHelpPaneState* record = FindRecord(scope);
    // A modal window's text goes straight to the pane and is not pushed on the stack. Dropping the
    // pending change first keeps an older delayed text from overwriting it.
    if (scope->window()->isModal()) {
        RemovePendingPane(record);
        ShowText(record, inText);
        return;
    }
    record->fTextStack.Append(GQUIHelpPaneState::Entry{inWidget, inText});
    // Each entered widget starts the wait again, so when the cursor crosses several widgets in
    // quick succession only the last text appears.
    record->fDelayTimer.Restart();
    AddPendingPane(record);
}

void GQUIHelpHandler::HideHelp(QWidget* inWidget)
{
    QWidget* scope = FindHelpScope(inWidget);
    if (scope == nullptr)
        return;
    GQUIHelpPaneState* record = FindRecord(scope);
    // The widget's own text leaves the stack, wherever it stands: widgets
    // entered in one tick are pushed in no particular order.
    GTable<GQUIHelpPaneState::Entry>& stack = record->fTextStack;
    int32_t index = stack.GetCount() - 1;
    while (index >= 0 && stack[index].Widget != inWidget)
        --index;
    // A widget missing from a filled stack changes nothing. An empty stack, as modal windows leave
    // it, goes on to the cancelling steps at the end.
    if (index < 0 && !stack.IsEmpty())
        return;
    if (index >= 0)
        stack.RemoveAt(index);
    // With texts A and B stacked, leaving B puts A back on top, and the pane returns to A once the
    // delay has passed.
    if (!stack.IsEmpty()) {
        record->fDelayTimer.Restart();
        AddPendingPane(record);
        return;
    }
    // No text is left to go back to: the waiting change is cancelled, and the pane keeps what it
    // shows.
    record->fDelayTimer.Stop();
    RemovePendingPane(record);
}

void GQUIHelpHandler::SetHelpPaneText(QWidget* inWidget, int32_t inStringID)
{
    SetHelpPaneText(inWidget, GStringPool::GetString(inStringID));
}

void GQUIHelpHandler::SetHelpPaneText(QWidget* inWidget, const GString& inText)
{
    QWidget* scope = FindHelpScope(inWidget);
    if (scope == nullptr)
        return;
    GQUIHelpPaneState* record = FindRecord(scope);
    RemovePendingPane(record);
    ShowText(record, inText);
}

QWidget* GQUIHelpHandler::FindHelpScope(QWidget* inWidget)
{
    // The search starts at the widget itself, so a scope serves itself too. It also climbs from a
    // dialog to its parent widget, so a pane in the owning window can serve a dialog that has
    // none.
    for (QWidget* widget = inWidget; widget != nullptr; widget = widget->parentWidget())
        if (FindRecord(widget) != nullptr)
            return widget;
    return nullptr;
}

void GQUIHelpHandler::AddPendingPane(GQUIHelpPaneState* inRecord)
{
    GTable<GQUIHelpPaneState*>& pending = HelpState().fPending;
    if (pending.Find(inRecord) >= 0)
        return;
    pending.Append(inRecord);
    // Only the step from no pending pane to one can require a new idler.
    if (pending.GetCount() == 1)
        UpdateTimeIdler();
}

void GQUIHelpHandler::RemovePendingPane(GQUIHelpPaneState* inRecord)
{
    GTable<GQUIHelpPaneState*>& pending = HelpState().fPending;
    if (pending.Remove(inRecord) && pending.IsEmpty())
        UpdateTimeIdler();
}

void GQUIHelpHandler::UpdateTimeIdler()
{
    HelpHandlerState& state = HelpState();
    if (!state.fPending.IsEmpty()) {
        if (state.fTimeIdler.IsNull())
            state.fTimeIdler.Reset(new GQUIHelpHandlerTimeIdler(&GQUIHelpHandler::UpdatePendingPanes));
    } else {
        // This may delete the idler from within its own tick, which is why UpdatePendingPanes
        // calls here as its last step.
        state.fTimeIdler.Reset();
    }
}

void GQUIHelpHandler::UpdatePendingPanes()
{
    HelpHandlerState& state = HelpState();
    // Walks a copy, since the loop takes records out of the live list.
    const GTable<GQUIHelpPaneState*> pending = state.fPending;
    for (int32_t i = 0; i < pending.GetCount(); ++i) {
        GQUIHelpPaneState* record = pending[i];
        // The live list is searched before the record is touched, because the record may have been
        // unregistered since the copy was made. With the 500 ms delay, 0.4 s elapsed gives 400 and
        // waits, while 0.5 s gives 500 and shows.
        if (state.fPending.Find(record) < 0 || record->fDelayTimer.GetElapsedSeconds() * 1000 < record->fDelay)
            continue;
        record->fDelayTimer.Stop();
        if (!record->fTextStack.IsEmpty())
            ShowText(record, record->fTextStack[record->fTextStack.GetCount() - 1].Text);
        state.fPending.Remove(record);
    }
    if (state.fPending.IsEmpty())
        UpdateTimeIdler();
}

int32_t GQUIHelpHandler::GetPendingCount()
{
    return HelpState().fPending.GetCount();
}

bool GQUIHelpHandler::HasTimeIdler()
{
    return !HelpState().fTimeIdler.IsNull();
}
