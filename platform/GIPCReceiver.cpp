#include "platform/GIPCReceiver.h"

#include "platform/GIPCManager.h"
#include "platform/GIPCReceiverSupport.h"

GIPCReceiver::GIPCReceiver() = default;

GIPCReceiver::GIPCReceiver(const GIPCReceiver& inOther) : fMessageIDs(inOther.fMessageIDs)
{
}

GIPCReceiver& GIPCReceiver::operator=(const GIPCReceiver&)
{
    return *this;
}

GIPCReceiver::~GIPCReceiver()
{
    GIPCReceiverSupport::UnregisterAll(this, fMessageIDs, [] { return GIPCManager::sInstance; });
}

void GIPCReceiver::Register(int32_t inMessageID)
{
    GIPCManager::GetInstance().Register(inMessageID, this);
    try {
        fMessageIDs.Append(inMessageID);
    } catch (...) {
        GIPCManager::GetInstance().Unregister(inMessageID, this);
        throw;
    }
}

void GIPCReceiver::Unregister(int32_t inMessageID)
{
    GIPCManager::GetInstance().Unregister(inMessageID, this);
    fMessageIDs.Remove(inMessageID);
}
