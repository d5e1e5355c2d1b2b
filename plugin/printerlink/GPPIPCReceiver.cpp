#include "plugin/printerlink/GPPIPCReceiver.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "plugin/printerlink/GPPIPCManager.h"

GPPIPCReceiver::GPPIPCReceiver() = default;

GPPIPCReceiver::~GPPIPCReceiver()
{
    for (int32_t i = fMessageIDs.GetCount() - 1; i >= 0; --i) {
        GPPIPCManager* manager = GPPIPCManager::GetInstance();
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

void GPPIPCReceiver::Register(int32_t inMessageID)
{
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    if (!manager)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the printer-processor layer has not started
    manager->Register(inMessageID, this);
    fMessageIDs.Append(inMessageID);
}

void GPPIPCReceiver::Unregister(int32_t inMessageID)
{
    if (GPPIPCManager* manager = GPPIPCManager::GetInstance())
        manager->Unregister(inMessageID, this);
    fMessageIDs.Remove(inMessageID);
}
