// GIPCManager: the process-wide entry point of inter-process messaging.
//
// Receiving: GIPCReceiver objects register by message id. The first
// registration creates the process's own message queue, then enters the
// process in its session's process table (so a sender that finds the entry
// finds the queue), and subscribes the manager to the repeater signal 101;
// the last one going undoes all three. Each tick of signal 101 (and
// ForceProcessPendingMessages) first retries the messages this process had
// to put aside, then delivers the messages that arrived, to the receivers of
// each message id in registration order.
//
// Sending: a message (an id and a byte payload) goes to every registration
// of one process, or to every registration of every session's table. When
// the target queue has no room, the message waits in this process
// (MessageData) and is retried on every tick; a target whose queue cannot be
// opened or is damaged has its entries removed from the current session's
// table and its waiting messages discarded.
//
// Used from one thread: the thread that delivers signal 101 also makes the
// calls. Initialize and Finalize are counted and called under the framework
// start-up lock.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GEmptyMessage.h"
#include "core/GNonCopyable.h"
#include "core/GReceiver.h"
#include "core/GSmartPtr.h"
#include "core/GTable.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GIPCMessageQueueMgr.h"
#include "platform/GIPCReceiverRegistry.h"
#include "platform/MessageData.h"

class GIPCReceiver;

class GIPCManager : public GNonCopyable, public GReceiver<GEmptyMessage> {
public:
    enum ListeningState {
        cNotRegistered = 0,  // the process has no entry in any visited table
        cNotListening = 1,   // it has entries but does not run, or a queue cannot be opened
        cListening = 2       // it runs and every one of its queues can be opened
    };

    enum { cRepeaterSignal = 101 };

    // Counted: the first call makes the singleton.
    static void Initialize();
    // Counted: the call matching the first Initialize deletes the singleton.
    // A call without a pending Initialize does nothing.
    static void Finalize();
    // The singleton between the first Initialize and the last Finalize; it is
    // not made on demand (GSimpleException 2450 outside that time).
    static GIPCManager& GetInstance();

    // Receivers. The first registration of the process makes its queue, then
    // its table entry, and subscribes to signal 101; when the table is full or
    // damaged that fails with GSimpleException 40160, and any failure leaves
    // the receiver and the process unregistered.
    void Register(int32_t inMessageID, GIPCReceiver* inReceiver);
    // Removes the receiver's first registration for the id; when no receiver
    // is left, the process leaves the table, closes its queue (undelivered
    // messages are dropped) and unsubscribes.
    void Unregister(int32_t inMessageID, GIPCReceiver* inReceiver);

    // A tick: sends the waiting messages, then delivers the received ones.
    // An exception of a receiver, or the damage of the own queue, reaches the
    // caller after every message of the batch was delivered.
    void ForceProcessPendingMessages();

    // Sending to every registration of one process (nothing when it has
    // none). GSimpleException 40153 when 20 + payload length > 32760; the
    // failure of a target queue goes to the caller after the target was
    // cleaned up.
    void SendRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData);
    void SendOnceRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData);
    void Send(int32_t inProcessID, int32_t inMessageID);
    void SendOnce(int32_t inProcessID, int32_t inMessageID);
    // Sending to every registration in every visited session's table, this
    // process included; failures per target are dropped.
    void BroadcastRaw(int32_t inMessageID, const GBuffer& inData);
    void BroadcastOnceRaw(int32_t inMessageID, const GBuffer& inData);
    void Broadcast(int32_t inMessageID);
    void BroadcastOnce(int32_t inMessageID);

    // Returns once the process has an entry in the current session's table;
    // polls every 100 ms without time limit while the process runs.
    // GSimpleException 40152 when it does not run (or stops running).
    void WaitTillListening(int32_t inProcessID);
    ListeningState GetListeningState(int32_t inProcessID);

    // The number of the own queue; 0 while the process is not registered.
    int32_t GetRegistrationNumber() const { return fRegistrationNumber; }
    // How many messages wait for room in their queues.
    int32_t GetWaitingMessageCount() const { return fWaitingMessages.GetCount(); }

    static GIPCManager* sInstance;  // owned; null outside Initialize/Finalize
    static int32_t sInitialized;    // Initialize calls not yet matched by Finalize

private:
    GIPCManager();
    ~GIPCManager() override;

    // Signal 101: SendDelayedMessages, then ProcessReceivedMessages.
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

    // One queue: adds the message, or puts it aside when the queue is full.
    void SendRaw(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber, int32_t inMessageID,
                 const GBuffer& inData);
    void SendOnceRaw(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber, int32_t inMessageID,
                     const GBuffer& inData);
    void SendToQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber, int32_t inMessageID,
                     const GBuffer& inData, bool inOnce);
    void SendToProcess(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData, bool inOnce);
    void BroadcastToAll(int32_t inMessageID, const GBuffer& inData, bool inOnce);

    void SendDelayedMessages();
    void ProcessReceivedMessages();
    void CleanupCorruptedProcesses();
    GIPCMessageQueueMgr& GetMessageQueueMgr();

    // The process leaves the table, closes its queue and unsubscribes.
    void LeaveMessaging();

    GAutoPtr<GIPCMessageQueue, GDeletePtr> fOwnQueue;
    GAutoPtr<GIPCMessageQueueMgr, GDeletePtr> fQueueMgr;
    int32_t fRegistrationNumber;
    GTable<int32_t> fFailedProcesses;                  // each id once
    GTable<GSmartPtr<MessageData>> fWaitingMessages;   // in the order they were put aside
    GIPCReceiverRegistry<GIPCReceiver> fReceivers;
};
