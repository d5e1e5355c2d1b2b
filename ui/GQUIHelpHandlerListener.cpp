/*
 * Turns idle ticks into enter and leave events for widgets that have a help text. On each tick the
 * listener compares the cursor with the widgets it knows, keeps those under it in fHoveredWidgets,
 * and reports changes to GQUIHelpHandler. The time idler is a second receiver of the same signal
 * that just forwards the tick to a function.
 */
#include "ui/GQUIHelpHandlerListener.h"

#include <QCursor>
#include <QWidget>

#include "core/GBasicSignals.h"
#include "ui/GQUIHelpHandler.h"

namespace {

bool ContainsCursor(QWidget* inWidget, const QPoint& inCursor)
{
    // Compares in screen coordinates; the false argument counts points on the edge as inside.
    return QRect(inWidget->mapToGlobal(inWidget->rect().topLeft()), inWidget->size()).contains(inCursor, false);
}

}  // namespace

GQUIHelpHandlerListener::GQUIHelpHandlerListener() : fHelpTexts(7)
{
    Subscribe(GBasicSignals::cIdleTimeSignal);
}

GQUIHelpHandlerListener::~GQUIHelpHandlerListener() = default;

GString& GQUIHelpHandlerListener::SetHelpText(QWidget* inWidget, const GString& inText)
{
    if (GString* present = fHelpTexts.Find(inWidget))
        return *present;
    // The destroyed handler goes through GQUIHelpHandler rather than this object, so it does
    // nothing once Finalize has deleted the listener.
    fHelpTexts.Set(inWidget, inText);
    // A widget destroyed without removing its text must not stay behind as
    // a dangling key.
    QObject::connect(inWidget, &QObject::destroyed, [inWidget]() { GQUIHelpHandler::RemoveHelpText(inWidget); });
    return *fHelpTexts.Find(inWidget);
}

void GQUIHelpHandlerListener::RemoveHelpText(QWidget* inWidget)
{
    fHelpTexts.Remove(inWidget);
    fHoveredWidgets.Remove(inWidget);
}

void GQUIHelpHandlerListener::Receive(int32_t inSignalID, const GEmptyMessage& /*inMessage*/)
{
    if (inSignalID != GBasicSignals::cIdleTimeSignal)
        return;
    const QPoint cursor = QCursor::pos();
    // Each pass handles the entries present when it begins.
    const GTable<QWidget*> hovered = fHoveredWidgets;
    // Leaving is handled before entering: when the cursor moves from A to B within one tick, A's
    // text is off the stack before B's is pushed.
    for (int32_t i = 0; i < hovered.GetCount(); ++i) {
        QWidget* widget = hovered[i];
        if (fHoveredWidgets.Find(widget) < 0 || ContainsCursor(widget, cursor))
            continue;
        fHoveredWidgets.Remove(widget);
        GQUIHelpHandler::HideHelp(widget);
    }
    GTable<QWidget*> entered;
    GTable<GString> texts;
    {
        // Entered widgets and their texts are copied out first, so the dictionary is no longer
        // being walked when ShowHelp runs.
        GDictIterator<QWidget*, GString> it(fHelpTexts);
        while (it.Next()) {
            QWidget* widget = it.GetKey();
            if (widget->isVisible() && ContainsCursor(widget, cursor) && fHoveredWidgets.Find(widget) < 0) {
                entered.Append(widget);
                texts.Append(it.GetValue());
            }
        }
    }
    for (int32_t i = 0; i < entered.GetCount(); ++i) {
        fHoveredWidgets.Append(entered[i]);
        GQUIHelpHandler::ShowHelp(entered[i], texts[i]);
    }
}

GQUIHelpHandlerTimeIdler::GQUIHelpHandlerTimeIdler(TickFunction inTick) : fTick(inTick)
{
    Subscribe(GBasicSignals::cIdleTimeSignal);
}

GQUIHelpHandlerTimeIdler::~GQUIHelpHandlerTimeIdler() = default;

void GQUIHelpHandlerTimeIdler::Receive(int32_t inSignalID, const GEmptyMessage& /*inMessage*/)
{
    // The tick may delete this idler: nothing of it is touched afterwards.
    if (inSignalID == GBasicSignals::cIdleTimeSignal)
        fTick();
}
