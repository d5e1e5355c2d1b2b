// GIPCManager: sending, the waiting messages and the clean-up of targets
// whose queues failed.
#include "platform/GIPCManager.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GPair.h"
#include "core/ScopeGuard.h"
#include "platform/GSessionInfo.h"

void GIPCManager::SendToQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                              int32_t inMessageID, const GBuffer& inData, bool inOnce)
{
    try {
        GIPCMessageQueue queue(inSessionID, inProcessID, inRegistrationNumber);
        const bool added = inOnce ? queue.TryToAddRawMessageOnce(inMessageID, inData)
                                  : queue.TryToAddRawMessage(inMessageID, inData);
        if (added)
            return;
        if (GIPCMessageQueue::RawDataFitsEmptyQueue(inData)) {
            // Full for now: the message waits here and is retried every tick.
            fWaitingMessages.Append(GSmartPtr<MessageData>(
                new MessageData(inSessionID, inProcessID, inRegistrationNumber, inMessageID, inData, inOnce)));
            return;
        }
    } catch (const GException&) {
        // The queue is gone, of another version or size, or damaged.
        fFailedProcesses.AddUnique(inProcessID);
        throw;
    }
    throw GSimpleException(GMessageIDs::cMessageTooLarge);
}

void GIPCManager::SendRaw(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                          int32_t inMessageID, const GBuffer& inData)
{
    SendToQueue(inSessionID, inProcessID, inRegistrationNumber, inMessageID, inData, false);
}

void GIPCManager::SendOnceRaw(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                              int32_t inMessageID, const GBuffer& inData)
{
    SendToQueue(inSessionID, inProcessID, inRegistrationNumber, inMessageID, inData, true);
}

void GIPCManager::SendToProcess(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData, bool inOnce)
{
    // Runs at the end whatever happens; its own failures are swallowed.
    ScopeGuard cleanup = MakeObjGuard(*this, &GIPCManager::CleanupCorruptedProcesses);
    (void)cleanup;
    GTable<int32_t> numbers;
    int32_t sessionID = GSessionInfo::GetInstance()->GetCurrentSessionID();
    GetMessageQueueMgr().GetRegistered(inProcessID, sessionID, numbers);
    for (int32_t i = 0; i < numbers.GetCount(); ++i) {
        if (inOnce)
            SendOnceRaw(sessionID, inProcessID, numbers[i], inMessageID, inData);
        else
            SendRaw(sessionID, inProcessID, numbers[i], inMessageID, inData);
    }
}

void GIPCManager::BroadcastToAll(int32_t inMessageID, const GBuffer& inData, bool inOnce)
{
    ScopeGuard cleanup = MakeObjGuard(*this, &GIPCManager::CleanupCorruptedProcesses);
    (void)cleanup;
    GTable<GPair<int32_t, GPair<int32_t, int32_t>>> registrations;
    GetMessageQueueMgr().GetRegistered(registrations);
    for (int32_t i = 0; i < registrations.GetCount(); ++i) {
        const GPair<int32_t, GPair<int32_t, int32_t>>& entry = registrations[i];
        try {
            SendToQueue(entry.fFirst, entry.fSecond.fFirst, entry.fSecond.fSecond, inMessageID, inData, inOnce);
        } catch (const GException&) {
            // One unreachable or unfitting target does not stop the others.
        }
    }
}

void GIPCManager::SendRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData)
{
    SendToProcess(inProcessID, inMessageID, inData, false);
}

void GIPCManager::SendOnceRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData)
{
    SendToProcess(inProcessID, inMessageID, inData, true);
}

void GIPCManager::Send(int32_t inProcessID, int32_t inMessageID)
{
    SendToProcess(inProcessID, inMessageID, GBuffer(), false);
}

void GIPCManager::SendOnce(int32_t inProcessID, int32_t inMessageID)
{
    SendToProcess(inProcessID, inMessageID, GBuffer(), true);
}

void GIPCManager::BroadcastRaw(int32_t inMessageID, const GBuffer& inData)
{
    BroadcastToAll(inMessageID, inData, false);
}

void GIPCManager::BroadcastOnceRaw(int32_t inMessageID, const GBuffer& inData)
{
    BroadcastToAll(inMessageID, inData, true);
}

void GIPCManager::Broadcast(int32_t inMessageID)
{
    BroadcastToAll(inMessageID, GBuffer(), false);
}

void GIPCManager::BroadcastOnce(int32_t inMessageID)
{
    BroadcastToAll(inMessageID, GBuffer(), true);
}

void GIPCManager::CleanupCorruptedProcesses()
{
    for (int32_t i = fFailedProcesses.GetCount() - 1; i >= 0; --i) {
        const int32_t processID = fFailedProcesses[i];
        GetMessageQueueMgr().Unregister(processID);
        for (int32_t j = fWaitingMessages.GetCount() - 1; j >= 0; --j) {
            if (fWaitingMessages[j]->fProcessID == processID)
                fWaitingMessages.RemoveAt(j);
        }
    }
    fFailedProcesses.RemoveAll();
}

void GIPCManager::SendDelayedMessages()
{
    GTable<GSmartPtr<MessageData>> pending(std::move(fWaitingMessages));
    fWaitingMessages.RemoveAll();
    for (int32_t i = 0; i < pending.GetCount(); ++i) {
        const MessageData& message = *pending[i];
        try {
            GIPCMessageQueue queue(message.fSessionID, message.fProcessID, message.fRegistrationNumber);
            const bool added = message.fOnce ? queue.TryToAddRawMessageOnce(message.fMessageID, message.fData)
                                             : queue.TryToAddRawMessage(message.fMessageID, message.fData);
            if (!added)
                fWaitingMessages.Append(pending[i]);
        } catch (const GException&) {
            // Its queue is gone or damaged: the message is dropped.
        }
    }
}
