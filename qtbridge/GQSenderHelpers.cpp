#include "qtbridge/GQSenderHelpers.h"

#include "core/GBasicSignals.h"
#include "core/GRecursionLock.h"

namespace {

GQIdleSenderHelper* sIdleSender = nullptr;
GQRepeaterSenderHelper* sRepeaterSender = nullptr;

template <class Helper>
void Stop(Helper*& ioSender)
{
    Helper* sender = ioSender;
    ioSender = nullptr;
    delete sender;
}

// Replaces the running sender (if any) by a new one of the period.
template <class Helper>
Helper* Restart(Helper*& ioSender, double inSeconds)
{
    Stop(ioSender);
    ioSender = new Helper(inSeconds);
    return ioSender;
}

}  // namespace

GQSenderHelper::GQSenderHelper(double inSeconds, SendFunction inSend)
    : fRecursionCounter(1), fSend(inSend)
{
    connect(&fTimer, &QTimer::timeout, this, &GQSenderHelper::Execute);
    fTimer.start(static_cast<int>(inSeconds * 1000.0));
}

GQSenderHelper::~GQSenderHelper()
{
    fTimer.stop();
}

void GQSenderHelper::Execute()
{
    // The counter starts at 1: the first entry leaves it at 0 (open), a
    // nested one drives it below 0 (closed). Qt's own dispatcher on some
    // platforms does not fire a timer again while its slot runs, but a nested
    // loop may still deliver a timeout of another timer hooked to this slot. The lock gives the count back
    // also when the send throws.
    GRecursionLock lock(fRecursionCounter);
    if (lock.IsOpen())
        fSend();
}

GQIdleSenderHelper::GQIdleSenderHelper(double inSeconds)
    : GQSenderHelper(inSeconds, &GBasicSignals::DevoteTimeToIdlers)
{
}

GQRepeaterSenderHelper::GQRepeaterSenderHelper(double inSeconds)
    : GQSenderHelper(inSeconds, &GBasicSignals::DevoteTimeToRepeaters)
{
}

GQIdleSenderHelper* GQStartIdleSender(double inSeconds)
{
    return Restart(sIdleSender, inSeconds);
}

void GQStopIdleSender()
{
    Stop(sIdleSender);
}

GQRepeaterSenderHelper* GQStartRepeaterSender(double inSeconds)
{
    return Restart(sRepeaterSender, inSeconds);
}

void GQStopRepeaterSender()
{
    Stop(sRepeaterSender);
}

void GQStopSenders()
{
    GQStopIdleSender();
    GQStopRepeaterSender();
}
