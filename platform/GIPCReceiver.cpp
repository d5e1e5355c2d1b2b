#include "platform/GIPCReceiver.h"

#include "core/GException.h"
#include "platform/GIPCManager.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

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
    for (int32_t i = fMessageIDs.GetCount() - 1; i >= 0; --i) {
        GIPCManager* manager = GIPCManager::sInstance;
        if (!manager)
            break;
        try {
            manager->Unregister(fMessageIDs[i], this);
        } catch (const GException& inFailure) {
            PWin32KernelObjectSupport::RecordFailure(inFailure);
        } catch (...) {
        }
    }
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
