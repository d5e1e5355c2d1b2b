#include "platform/GIPCManager.h"

#include <exception>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GIPCReceiver.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

namespace GIPCManagerLocal {

GProcessInfo& ProcessInfo()
{
    GProcessInfo* info = GProcessInfo::GetInstance();
    if (!info)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the platform layer has not started
    return *info;
}

// Keeps the first failure of a batch while the rest is delivered.
void KeepFirst(std::exception_ptr& ioFailure)
{
    if (!ioFailure)
        ioFailure = std::current_exception();
}

}  // namespace GIPCManagerLocal

GIPCManager* GIPCManager::sInstance = nullptr;
int32_t GIPCManager::sInitialized = 0;

void GIPCManager::Initialize()
{
    if (++sInitialized != 1)
        return;
    try {
        sInstance = new GIPCManager;
    } catch (...) {
        --sInitialized;
        throw;
    }
}

void GIPCManager::Finalize()
{
    if (sInitialized <= 0)
        return;
    if (--sInitialized != 0)
        return;
    delete sInstance;
    sInstance = nullptr;
}

GIPCManager& GIPCManager::GetInstance()
{
    if (!sInstance)
        throw GSimpleException(GMessageIDs::cGeneralException);
    return *sInstance;
}

GIPCManager::GIPCManager() : fRegistrationNumber(0)
{
}

GIPCManager::~GIPCManager()
{
    try {
        SendDelayedMessages();
    } catch (const GException& inFailure) {
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    } catch (...) {
    }
    if (fOwnQueue.Get()) {
        try {
            ProcessReceivedMessages();
        } catch (const GException& inFailure) {
            PWin32KernelObjectSupport::RecordFailure(inFailure);
        } catch (...) {
        }
        try {
            LeaveMessaging();
        } catch (const GException& inFailure) {
            PWin32KernelObjectSupport::RecordFailure(inFailure);
        } catch (...) {
        }
    }
}

GIPCMessageQueueMgr& GIPCManager::GetMessageQueueMgr()
{
    if (fQueueMgr.IsNull())
        fQueueMgr.Reset(new GIPCMessageQueueMgr(GIPCMessageQueueMgr::cNormalManager));
    return *fQueueMgr;
}

void GIPCManager::Register(int32_t inMessageID, GIPCReceiver* inReceiver)
{
    const bool first = fReceivers.IsEmpty();
    if (first) {
        const int32_t processID = GIPCManagerLocal::ProcessInfo().GetCurrentProcessID();
        const int32_t sessionID = GSessionInfo::GetInstance()->GetCurrentSessionID();
        GIPCMessageQueueMgr& queueMgr = GetMessageQueueMgr();
        // Number 0 means no entry: a queue of that number would never be
        // found by a sender.
        const int32_t number = queueMgr.NewRegistrationNumber();
        if (number == 0)
            throw GSimpleException(GMessageIDs::cNotEnoughSpace);
        try {
            // The queue first, the entry once it opens: a sender that finds
            // the process in the table finds its queue, however long the
            // making took.
            bool created = false;
            fOwnQueue.Reset(new GIPCMessageQueue(sessionID, processID, number, created));
            if (!queueMgr.Enter(processID, number))
                throw GSimpleException(GMessageIDs::cNotEnoughSpace);
            fRegistrationNumber = number;
            Subscribe(cRepeaterSignal);
        } catch (...) {
            fOwnQueue.Reset();
            fRegistrationNumber = 0;
            queueMgr.Unregister(processID, number);
            throw;
        }
    }
    try {
        fReceivers.Add(inMessageID, inReceiver);
    } catch (...) {
        if (first && fReceivers.IsEmpty())
            LeaveMessaging();
        throw;
    }
}

void GIPCManager::Unregister(int32_t inMessageID, GIPCReceiver* inReceiver)
{
    fReceivers.Remove(inMessageID, inReceiver);
    if (fReceivers.IsEmpty())
        LeaveMessaging();
}

void GIPCManager::LeaveMessaging()
{
    if (IsSubscribed(cRepeaterSignal))
        UnSubscribe(cRepeaterSignal);
    fQueueMgr.Reset();  // removes this process's entries
    fOwnQueue.Reset();
    fRegistrationNumber = 0;
}

void GIPCManager::Receive(int32_t inSignalID, const GEmptyMessage&)
{
    if (inSignalID != cRepeaterSignal)
        return;
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GIPCManager::ForceProcessPendingMessages()
{
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GIPCManager::ProcessReceivedMessages()
{
    if (fOwnQueue.IsNull())
        return;
    GTable<GSmartPtr<GIPCMessage>> messages;
    std::exception_ptr failure;
    try {
        fOwnQueue->ReadPendingMessages(messages);
    } catch (const GException&) {
        // The messages before the damage were taken out: deliver them first.
        GIPCManagerLocal::KeepFirst(failure);
    }
    // The queue is empty now: every message of the batch is delivered even
    // when a receiver throws, and the first failure is reported afterwards.
    // fOwnQueue is not used below: a receiver may unregister the last
    // receiver and so close it.
    for (int32_t i = 0; i < messages.GetCount(); ++i) {
        const GIPCMessage& message = *messages[i];
        fReceivers.ForEach(message.GetMessageID(), [&](GIPCReceiver* inReceiver) {
            try {
                inReceiver->Receive(message);
            } catch (...) {
                GIPCManagerLocal::KeepFirst(failure);
            }
        });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void GIPCManager::WaitTillListening(int32_t inProcessID)
{
    GProcessInfo& info = GIPCManagerLocal::ProcessInfo();
    if (!info.IsProcessRunning(inProcessID))
        throw GSimpleException(GMessageIDs::cTargetNotRunning);
    if (GetMessageQueueMgr().IsRegistered(inProcessID))
        return;
    for (;;) {
        const bool running = info.IsProcessRunning(inProcessID);
        const bool registered = GetMessageQueueMgr().IsRegistered(inProcessID);
        PSystem::MilliSleep(100);
        if (registered)
            return;
        if (!running)
            throw GSimpleException(GMessageIDs::cTargetNotRunning);
    }
}

GIPCManager::ListeningState GIPCManager::GetListeningState(int32_t inProcessID)
{
    GTable<int32_t> numbers;
    int32_t sessionID = GSessionInfo::GetInstance()->GetCurrentSessionID();
    GetMessageQueueMgr().GetRegistered(inProcessID, sessionID, numbers);
    if (numbers.IsEmpty())
        return cNotRegistered;
    if (!GIPCManagerLocal::ProcessInfo().IsProcessRunning(inProcessID))
        return cNotListening;
    for (int32_t i = numbers.GetCount() - 1; i >= 0; --i) {
        try {
            GIPCMessageQueue queue(sessionID, inProcessID, numbers[i]);
        } catch (const GException&) {
            return cNotListening;
        }
    }
    return cListening;
}
