#include "core/GIdleTimeClient.h"

#include "core/GIdleTimeManager.h"

// Leaving signal 101 with the last client only looks up a signal that
// exists; should it fail all the same, a destructor must not throw.
GIdleTimeClient::~GIdleTimeClient()
{
    try {
        Stop();
    } catch (...) {
    }
}

void GIdleTimeClient::Start()
{
    if (GIdleTimeManager* manager = GIdleTimeManager::GetInstance())
        manager->RegisterClient(this);
}

void GIdleTimeClient::Stop()
{
    if (GIdleTimeManager* manager = GIdleTimeManager::GetInstance())
        manager->UnRegisterClient(this);
}
