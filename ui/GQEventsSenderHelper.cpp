/*
 * Turns each received signal into a delivery of Qt's posted events.
 */
#include "ui/GQEventsSenderHelper.h"

#include <QCoreApplication>

GQEventsSenderHelper::GQEventsSenderHelper()
{
    Subscribe(cRepeaterSignal);
}

GQEventsSenderHelper::~GQEventsSenderHelper() = default;

void GQEventsSenderHelper::StopListening()
{
    if (IsSubscribed(cRepeaterSignal))
        UnSubscribe(cRepeaterSignal);
}

void GQEventsSenderHelper::Receive(int32_t, const GEmptyMessage&)
{
    // A null receiver with type 0 stands for all objects and all event types.
    QCoreApplication::sendPostedEvents(nullptr, 0);
}
