#include "core/GConsolidatedReceiver.h"

#include "core/GSignalBase.h"

GConsolidatedReceiver::GConsolidatedReceiver(const GConsolidatedReceiver& inOther) : fSignals(inOther.fSignals) {}

GConsolidatedReceiver& GConsolidatedReceiver::operator=(const GConsolidatedReceiver& inOther)
{
    fSignals = inOther.fSignals;
    return *this;
}

GConsolidatedReceiver::~GConsolidatedReceiver()
{
    for (int32_t i = 0; i < fSignals.GetCount(); ++i)
        fSignals[i]->UnSubscribeConsolidated(this);
    fSignals.RemoveAll();
}

void GConsolidatedReceiver::SubscribeConsolidated(GSignalBase& inSignal)
{
    fSignals.Append(&inSignal);
    try {
        inSignal.SubscribeConsolidated(this);
    } catch (...) {
        for (int32_t i = fSignals.GetCount() - 1; i >= 0; --i) {
            if (fSignals[i] == &inSignal) {
                fSignals.RemoveAt(i);
                break;
            }
        }
        throw;
    }
}

void GConsolidatedReceiver::UnSubscribeConsolidated(GSignalBase& inSignal)
{
    GSignalSupport::RemoveFirst(fSignals, &inSignal);
    inSignal.UnSubscribeConsolidated(this);
}

void GConsolidatedReceiver::ForgetSignal(GSignalBase* inSignal)
{
    while (GSignalSupport::RemoveFirst(fSignals, inSignal)) {
    }
}
