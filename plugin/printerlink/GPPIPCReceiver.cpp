/*
 * Keeps a receiver's own list of message ids in step with its registrations at the manager, so
 * that destruction can take back what is still registered.
 */
#include "plugin/printerlink/GPPIPCReceiver.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GIPCReceiverSupport.h"
#include "plugin/printerlink/GPPIPCManager.h"

GPPIPCReceiver::GPPIPCReceiver() = default;

GPPIPCReceiver::~GPPIPCReceiver()
{
    GIPCReceiverSupport::UnregisterAll(this, fMessageIDs, [] { return GPPIPCManager::GetInstance(); });
}

void GPPIPCReceiver::Register(int32_t inMessageID)
{
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    if (!manager)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the printer-processor layer has not started
    // The manager comes first: if it throws, the id stays out of the list and the destructor does
    // not unregister it.
    manager->Register(inMessageID, this);
    fMessageIDs.Append(inMessageID);
}

void GPPIPCReceiver::Unregister(int32_t inMessageID)
{
    if (GPPIPCManager* manager = GPPIPCManager::GetInstance())
        manager->Unregister(inMessageID, this);
    fMessageIDs.Remove(inMessageID);
}
