// GQEventsSenderHelper: delivers Qt's posted events whenever the framework's
// repeater tick (signal 101) is sent, for an application the library created
// inside a host whose own loop does not run Qt's. It subscribes at
// construction.
#pragma once

#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"

class GQEventsSenderHelper : public GReceiver<GEmptyMessage> {
public:
    enum : int32_t { cRepeaterSignal = 101 };
    GQEventsSenderHelper();
    ~GQEventsSenderHelper() override;
    // Leaves signal 101 (the layer does so before the framework core ends).
    void StopListening();

protected:
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;
};
