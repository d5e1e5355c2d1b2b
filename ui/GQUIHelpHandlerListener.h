// The receivers of the context help: the listener that follows the cursor
// over widgets with help texts on every idle tick, and the time idler that
// shows pending pane texts once their delay has passed.
#pragma once

#include "core/GDict.h"
#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
#include "core/GString.h"
#include "core/GTable.h"

class QWidget;

class GQUIHelpHandlerListener : public GReceiver<GEmptyMessage> {
public:
    GQUIHelpHandlerListener();
    ~GQUIHelpHandlerListener() override;

    // Stores the text when the widget has none yet; returns the stored text.
    GString& SetHelpText(QWidget* inWidget, const GString& inText);
    void RemoveHelpText(QWidget* inWidget);
    bool HasHelpText(QWidget* inWidget) const { return fHelpTexts.Find(inWidget) != nullptr; }

protected:
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

private:
    GDict<QWidget*, GString> fHelpTexts;
    GTable<QWidget*> fHoveredWidgets;
};

class GQUIHelpHandlerTimeIdler : public GReceiver<GEmptyMessage> {
public:
    typedef void (*TickFunction)();

    explicit GQUIHelpHandlerTimeIdler(TickFunction inTick);
    ~GQUIHelpHandlerTimeIdler() override;

protected:
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

private:
    TickFunction fTick;
};
