// GPPIPCManager: the process's end of the printer-processor messaging.
//
// Receiving: GPPIPCReceiver objects register by message id. The first
// registration enters the process in the session table (and in the global
// table where there is one) and subscribes to the repeater signal 101; the
// last one going removes the entries and unsubscribes. On signal 101 (and
// ForceProcessPendingMessages) the manager retries its delayed messages,
// then reads its queue of each table whose busy flag a sender raised and
// hands the messages to the receivers of their ids.
//
// Sending: SendRaw looks the process up in the tables, opens (creating) each
// of its queues, raises the busy flag and adds the message once (one step
// under the queue's lock), and waits, in polls of 300 ms from a budget of
// 3000 ms, for the receiver to take it; a poll that finds the queue locked
// past the link's limit counts as "not taken yet", its wait spent from the
// budget. A message still in the queue when the budget is spent is taken
// back out and reported as not taken; for that the queue's lock is waited
// for while the receiver lives, up to the link's take-back bound, after
// which the send fails with GPPIPCAccess::cJobFateUnknown (the receiver may
// have the message). A message kept for later because the queue was full is
// not taken either. The flag goes down only when the queue holds no record,
// decided under the queue's lock, since the receiver reads only while it is
// up and another sender's record may be waiting; when that step fails after
// the receiver took the message, the flag stays up, the failure is recorded
// and the message counts as taken. A queue that fails marks its process as
// corrupted only when the process has ended: its entries are then removed
// from the tables when the send ends. A receiver that runs keeps its entries whatever
// failed, since a failure on the sender's side says nothing about it.
//
// Namespace rule: the queue of an entry found under session s lives at the
// session path of s with its busy flag in the session table, unless there is
// a global table and s is not the caller's session; then it lives at the
// global path with its flag in the global table.
//
// Used from one thread, the one that delivers signal 101.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GEmptyMessage.h"
#include "core/GNonCopyable.h"
#include "core/GReceiver.h"
#include "core/GSmartPtr.h"
#include "core/GTable.h"
#include "platform/GIPCReceiverRegistry.h"
#include "platform/MessageData.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"

class GPPJobInfo;

class GPPIPCMessageQueue;
class GPPIPCReceiver;

// The printer-processor link as a layer: the first Initialize starts the
// framework and the manager and registers the link's texts; the Finalize
// that brings the count back to 0 stops them. The count never goes below 0.
namespace GPPLayer {
bool Initialize();
void Finalize();
// The Initialize calls not yet matched by Finalize.
int32_t GetCount();
}  // namespace GPPLayer

class GPPIPCManager : public GNonCopyable, public GReceiver<GEmptyMessage> {
public:
    enum ListeningState {
        cNotRegistered = 0,  // no entry in a table the rules consult
        cNotListening = 1,   // registered, but not running or a queue does not open
        cListening = 2
    };
    enum { cRepeaterSignal = 101 };
    // The budget of one send and its poll, in milliseconds.
    enum { cSendBudget = 3000, cSendPoll = 300, cListeningPoll = 100 };

    // Counted: the first call makes the singleton. It opens no table: the
    // tables open at their first use, and one that cannot be opened (another
    // version, a peer keeping it locked) fails that use only.
    static void Initialize();
    static void Finalize();
    // The singleton; null outside Initialize/Finalize.
    static GPPIPCManager* GetInstance() { return sInstance; }

    void Register(int32_t inMessageID, GPPIPCReceiver* inReceiver);
    void Unregister(int32_t inMessageID, GPPIPCReceiver* inReceiver);

    // Waits until the process has a table entry, polling every 100 ms, for
    // at most inTimeoutMilliseconds: true when it has one, false when the
    // time ran out. GSimpleException 40152 when the process does not run.
    bool WaitTillListening(int32_t inProcessID, int32_t inTimeoutMilliseconds);
    // 2 when the process is registered, runs and all its queues open
    // (creating them when missing); 1 when it is registered but a queue is
    // one it cannot use (another version or size, damaged), or it no longer
    // runs (its entries are then removed from the tables); 0 when no table
    // the rules consult holds it. A queue that fails to open on this side
    // (a block that cannot be made here, a lock a peer keeps) gives its
    // exception.
    ListeningState GetListeningState(int32_t inProcessID);

    // Opens the session table when it is not open and checks it, as the
    // start of a lookup does: the failure of a table this process cannot use
    // (another user's, another version, damaged, kept locked) passes.
    void CheckSessionTable() { UseSessionTable(); }

    // Sends to every queue of the process. True when every queue's receiver
    // took the message within the budget; false when the process has no
    // entry (nothing is sent), when a receiver did not take it in time (the
    // message is taken back out of that queue) or when it waits in the
    // delayed list. GSimpleException 40153 for a message larger than an
    // empty queue holds; GPPIPCAccess::cJobFateUnknown when a queue stayed
    // locked so that whether its receiver took the message is not known; a
    // failing queue's error passes after the clean-up.
    bool SendRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData);
    // Writes the job's text, encodes it in UTF-8 and sends it as SendRaw
    // does (with SendRaw's result and exceptions).
    bool SendJob(int32_t inProcessID, int32_t inMessageID, const GPPJobInfo& inJob);
    // Sends to every entry of the session table of the caller's session and
    // then to every entry of the global table not reached yet; failures are
    // swallowed. The number of processes that took the message.
    int32_t BroadcastRaw(int32_t inMessageID, const GBuffer& inData);

    void ForceProcessPendingMessages();
    void SendDelayedMessages();
    void ProcessReceivedMessages();
    void CleanupCorruptedProcesses();

    bool HasGlobalTable() const { return fGlobalTable.Get() != nullptr; }
    int32_t GetDelayedMessageCount() const { return fDelayedMessages.GetCount(); }

private:
    GPPIPCManager();
    ~GPPIPCManager() override;

    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

    // One queue: true when the receiver took the message in time.
    bool SendRaw(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber, int32_t inMessageID,
                 const GBuffer& inData);
    // Raises the entry's busy flag in the table and adds the message to the
    // open queue, in one hold of the queue's lock, and waits for it to be
    // taken; false, with the message taken back out, when the budget ran
    // out. outAdded tells whether it could be added at all. The flag goes
    // down at the end only when the queue is empty; a failure of that step
    // after the message was taken is recorded, not thrown.
    bool AddAndWait(GPPIPCMessageQueue& ioQueue, GPPIPCMessageQueueMgr& ioTable, int32_t inProcessID,
                    int32_t inQueueNumber, int32_t inMessageID, const GBuffer& inData, bool inOnce, bool& outAdded);
    // Waits, within the send budget, for the receiver to take the added
    // message out; then takes it back out when it is still there. True when
    // the receiver took it; GSimpleException cJobFateUnknown (GPPIPCAccess)
    // when the queue stays locked past the take-back's bound, the message
    // then left in the queue. A look at the queue that fails otherwise takes
    // the message back out too, then passes its exception (true when the
    // receiver had taken it).
    bool WaitTillTaken(GPPIPCMessageQueue& ioQueue, int32_t inProcessID, int32_t inMessageID, const GBuffer& inData);
    // Whether the message is still queued; a queue locked past the link's
    // limit counts as still holding it (outLocked). Other failures pass.
    static bool IsStillQueued(GPPIPCMessageQueue& ioQueue, int32_t inMessageID, const GBuffer& inData, bool& outLocked);
    // Takes the message out of the queue: true when it was there, false when
    // the receiver had taken it. The queue's lock is waited for while the
    // receiver lives, at most GPPIPCAccess::cTakeBackSeconds in all; then
    // GSimpleException cJobFateUnknown.
    static bool TakeBack(GPPIPCMessageQueue& ioQueue, int32_t inProcessID, int32_t inMessageID, const GBuffer& inData);
    // True when the receiver's process is known to have ended.
    static bool HasReceiverEnded(int32_t inProcessID);
    // Marks the receiver whose queue failed for the clean-up, when its
    // process is known to have ended.
    void NoteFailedReceiver(int32_t inProcessID);
    // The table and the session of the queue's path by the namespace rule.
    GPPIPCMessageQueueMgr& ApplyNamespaceRule(int32_t inSession, int32_t& outPathSession);
    GPPIPCMessageQueueMgr& GetSessionTable();
    // The session table at the start of a lookup or send: opened when it is
    // not open, and checked (GPPIPCMessageQueueMgr::CheckVersion); a table of
    // another version or a damaged one (GPPIPCAccess::IsUnusablePeerBlock)
    // is closed again when the process has no receivers, so that the next
    // call tries afresh, and its exception passes. Then the global table, where one is wanted and
    // an earlier opening failed, is tried again.
    GPPIPCMessageQueueMgr& UseSessionTable();
    // Reads the own queue of the table if its busy flag is up, and
    // dispatches what it held.
    void ReadOwnQueue(GPPIPCMessageQueueMgr& ioTable, int32_t inPathSession, int32_t inQueueNumber);
    // Opens the global table where one is wanted and it is not open; a
    // process with receivers enters itself in it. A failure leaves it closed
    // for the next use to try again; only a lock a peer keeps passes.
    void OpenGlobalTable();
    static int32_t CurrentProcessID();
    static int32_t CurrentSession();

    GAutoPtr<GPPIPCMessageQueueMgr> fGlobalTable;
    GAutoPtr<GPPIPCMessageQueueMgr> fSessionTable;
    int32_t fGlobalQueueNumber;
    int32_t fSessionQueueNumber;
    bool fGlobalTableWanted;
    GTable<int32_t> fCorruptedProcesses;
    GTable<GSmartPtr<MessageData>> fDelayedMessages;
    GIPCReceiverRegistry<GPPIPCReceiver> fReceivers;

    static GPPIPCManager* sInstance;
    static int32_t sInitialized;
    static constexpr int32_t cTableType = GPPIPCMessageQueueMgr::cNormalTable;
};
