#include "core/GIdleTimeManager.h"

#include "core/GBasicSignals.h"
#include "core/GIdleTimeClient.h"

GIdleTimeManager* GIdleTimeManager::sInstance = nullptr;

void GIdleTimeManager::Initialize()
{
    if (sInstance == nullptr)
        sInstance = new GIdleTimeManager;
}

void GIdleTimeManager::Finalize()
{
    GIdleTimeManager* manager = sInstance;
    sInstance = nullptr;
    delete manager;
}

GIdleTimeManager* GIdleTimeManager::GetInstance()
{
    return sInstance;
}

GIdleTimeManager::GIdleTimeManager() : fPosition(0) {}

GIdleTimeManager::~GIdleTimeManager()
{
    fTimer.Stop();
    if (IsSubscribed(GBasicSignals::cRepeaterSignal))
        UnSubscribe(GBasicSignals::cRepeaterSignal);
}

void GIdleTimeManager::RegisterClient(GIdleTimeClient* inClient)
{
    if (inClient != nullptr && fClients.Find(inClient) < 0)
        fClients.Append(inClient);
    UpdateRepeaterSubscription();
}

void GIdleTimeManager::UnRegisterClient(GIdleTimeClient* inClient)
{
    fClients.Remove(inClient);
    UpdateRepeaterSubscription();
}

bool GIdleTimeManager::NeedsNextRun() const
{
    return !fClients.IsEmpty();
}

void GIdleTimeManager::Receive(int32_t inSignalID, const GEmptyMessage& inMessage)
{
    (void)inMessage;
    if (inSignalID != GBasicSignals::cRepeaterSignal)
        return;
    if (fTimer.GetElapsedSeconds() < cTurnInterval)
        return;
    fTimer.Restart();

    if (Execute()) {
        while (fTimer.GetElapsedSeconds() < cTurnBudget && NeedsNextRun()) {
            GIdleTimeClient* client = ScheduleIdleTimeClient();
            if (client == nullptr)
                continue;
            if (!client->DoIdleTime()) {
                // The step may have unregistered the client already.
                fClients.Remove(client);
                UpdateRepeaterSubscription();
            }
        }
    }
    UpdateRepeaterSubscription();
}

bool GIdleTimeManager::Execute()
{
    GIdleTimeClient* client = ScheduleIdleTimeClient();
    if (client != nullptr && !client->DoIdleTime())
        UnRegisterClient(client);
    return NeedsNextRun();
}

GIdleTimeClient* GIdleTimeManager::ScheduleIdleTimeClient()
{
    const int32_t count = fClients.GetCount();
    if (count == 0)
        return nullptr;
    ++fPosition;
    if (fPosition >= count || fPosition < 0)
        fPosition = 0;
    return fClients[fPosition];
}

void GIdleTimeManager::UpdateRepeaterSubscription()
{
    const bool subscribed = IsSubscribed(GBasicSignals::cRepeaterSignal);
    if (fClients.IsEmpty() && subscribed) {
        fTimer.Stop();
        UnSubscribe(GBasicSignals::cRepeaterSignal);
    } else if (!fClients.IsEmpty() && !subscribed) {
        Subscribe(GBasicSignals::cRepeaterSignal);
        fTimer.Start();
    }
}
