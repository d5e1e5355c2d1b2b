#include "plugin/printerlink/GPPIPCManager.h"

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GPair.h"
#include "core/ScopeGuard.h"
#include "io/GStringPoolSupport.h"
#include "io/GUTF8Encoding.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCMessage.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "plugin/printerlink/GPPJobInfo.h"

namespace GPPIPCManagerLocal {

const GStringPoolDataStruct cLayerTexts[] = {
    {30050004, "Launch"}, {30050005, "Delete"}, {30050006, "Make Drop"}, {30050007, "Manual Reset"},
    {30050008, "Reset"},
    {GPPIPCAccess::cPrinterProcessorBusy,
     "The printer-processor link has stayed locked for more than 3 seconds: either the printer processor does not "
     "respond, or a program of another user of this computer holds the link. If another user of this computer is "
     "exporting or printing, export again once that user has finished; otherwise restart the printer processor and "
     "export again."},
    {GPPIPCAccess::cOtherLinkVersion,
     "The printer processor speaks another version of the printer-processor link. Install a printer processor "
     "and a plug-in of the same version, then export again."},
    {GPPIPCAccess::cActorNameEmpty, "A Relvox cannot be registered without a name."},
    {GPPIPCAccess::cActorNameLineBreak,
     "The Relvox \"%1\" cannot be registered: the printer-processor registry keeps no line break in a name."},
    {GPPIPCAccess::cJobFateUnknown,
     "The printer processor has not told whether it took the job: it kept the printer-processor link locked "
     "while the job waited for it, so the job may already have reached it. Look for the job in the printer "
     "processor before you export again."},
    {GPPIPCAccess::cAnotherUsersObject,
     "Another user of this computer holds the printer-processor link of this session, so access to it was "
     "refused and the job cannot reach your printer processor. Export again once that user's printer processor "
     "has quit, or work in a session of your own."},
    {GPPIPCAccess::cHeldByAnotherUser,
     "%1 The job cannot reach your printer processor until then: export again afterwards."},
    {GPPIPCAccess::cHeldByOwnProgram,
     "%1 Until then the job cannot reach your printer processor: export again once you have done so."},
    {GPPIPCAccess::cLinkLockOfAnotherUser,
     "Another user of this computer most likely holds the printer-processor link: a program of that user's made its "
     "lock, and the lock has stayed taken for more than 3 seconds. Export again once that user has quit that program "
     "or logged off; if the link stays locked after that, restart your printer processor."},
};
static_assert(GPPIPCAccess::cLockWaitSeconds == 3, "the busy messages name the limit");

int32_t sLayerCount = 0;

GProcessInfo& ProcessInfo()
{
    GProcessInfo* info = GProcessInfo::GetInstance();
    if (!info)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the platform layer has not started
    return *info;
}

}  // namespace GPPIPCManagerLocal

// ---- The layer -------------------------------------------------------------------------

bool GPPLayer::Initialize()
{
    using namespace GPPIPCManagerLocal;
    if (++sLayerCount != 1)
        return true;
    GBasicFrameworkCoreLayer::Initialize();
    GPPIPCManager::Initialize();
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cLayerTexts,
                                          static_cast<int32_t>(sizeof cLayerTexts / sizeof cLayerTexts[0]), false);
    return true;
}

void GPPLayer::Finalize()
{
    using namespace GPPIPCManagerLocal;
    if (sLayerCount <= 0)
        return;
    if (--sLayerCount != 0)
        return;
    GPPIPCManager::Finalize();
    GBasicFrameworkCoreLayer::Finalize();
}

int32_t GPPLayer::GetCount()
{
    return GPPIPCManagerLocal::sLayerCount;
}

// ---- Life ---------------------------------------------------------------------------------

GPPIPCManager* GPPIPCManager::sInstance = nullptr;
int32_t GPPIPCManager::sInitialized = 0;

void GPPIPCManager::Initialize()
{
    // The count counts the call also when the manager cannot be made, so a
    // later call does not try again.
    if (++sInitialized != 1)
        return;
    sInstance = new GPPIPCManager;
}

void GPPIPCManager::Finalize()
{
    if (sInitialized <= 0)
        return;
    if (--sInitialized != 0)
        return;
    delete sInstance;
    sInstance = nullptr;
}

GPPIPCManager::GPPIPCManager()
    : fGlobalQueueNumber(0), fSessionQueueNumber(0), fGlobalTableWanted(false)
{
    fGlobalTableWanted = !(GPPIPCMessageQueueMgr::GetFullName(true, cTableType)
                           == GPPIPCMessageQueueMgr::GetFullName(false, cTableType));
    // The tables open at their first use, not here: the manager starts with
    // the plug-in, and neither a peer that keeps a table locked nor a table
    // of another version may stop the start or stay the verdict for the
    // session. A table that failed to open is tried again by the next use.
}

GPPIPCManager::~GPPIPCManager()
{
    try {
        SendDelayedMessages();
        if (fSessionTable.Get() || fGlobalTable.Get())
            ProcessReceivedMessages();
    } catch (const GException& inFailure) {
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    } catch (...) {
    }
    if (IsSubscribed(cRepeaterSignal))
        UnSubscribe(cRepeaterSignal);
    // The tables' destructors remove the own entries.
    fGlobalTable.Reset();
    fSessionTable.Reset();
}

int32_t GPPIPCManager::CurrentProcessID()
{
    return GPPIPCManagerLocal::ProcessInfo().GetCurrentProcessID();
}

int32_t GPPIPCManager::CurrentSession()
{
    return GSessionInfo::GetInstance()->GetCurrentSessionID();
}

GPPIPCMessageQueueMgr& GPPIPCManager::GetSessionTable()
{
    if (fSessionTable.IsNull())
        fSessionTable.Reset(new GPPIPCMessageQueueMgr(false, cTableType));
    return *fSessionTable;
}

GPPIPCMessageQueueMgr& GPPIPCManager::UseSessionTable()
{
    GPPIPCMessageQueueMgr& table = GetSessionTable();
    try {
        table.CheckVersion();
    } catch (const GException& inFailure) {
        // A table of another version, or one found damaged (cut short by
        // another process, it reads as zeros here for good), is let go by a
        // process without entries in it, so that the next use opens the
        // table afresh.
        if (GPPIPCAccess::IsUnusablePeerBlock(inFailure) && fReceivers.IsEmpty())
            fSessionTable.Reset();
        throw;
    }
    // A global table that failed to open at an earlier use is tried again.
    OpenGlobalTable();
    return table;
}

void GPPIPCManager::OpenGlobalTable()
{
    if (!fGlobalTableWanted || fGlobalTable.Get())
        return;
    try {
        fGlobalTable.Reset(new GPPIPCMessageQueueMgr(true, cTableType));
    } catch (const GException& inFailure) {
        // The manager runs without a global table until its next use tries
        // again, unless a peer keeps it locked or memory ran out here: that
        // the caller hears of.
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
        return;
    }
    // A process that receives enters itself in the table it now has.
    if (!fReceivers.IsEmpty())
        fGlobalQueueNumber = fGlobalTable->Register(CurrentProcessID());
}

// ---- Receivers ------------------------------------------------------------------------

void GPPIPCManager::Register(int32_t inMessageID, GPPIPCReceiver* inReceiver)
{
    if (fReceivers.IsEmpty()) {
        const int32_t processID = CurrentProcessID();
        OpenGlobalTable();
        if (fGlobalTable.Get())
            fGlobalQueueNumber = fGlobalTable->Register(processID);
        fSessionQueueNumber = GetSessionTable().Register(processID);
        Subscribe(cRepeaterSignal);
    }
    fReceivers.Add(inMessageID, inReceiver);
}

void GPPIPCManager::Unregister(int32_t inMessageID, GPPIPCReceiver* inReceiver)
{
    fReceivers.Remove(inMessageID, inReceiver);
    if (!fReceivers.IsEmpty())
        return;
    if (IsSubscribed(cRepeaterSignal))
        UnSubscribe(cRepeaterSignal);
    fGlobalTable.Reset();
    fSessionTable.Reset();
    fGlobalQueueNumber = 0;
    fSessionQueueNumber = 0;
}

// ---- Listening -------------------------------------------------------------------------

bool GPPIPCManager::WaitTillListening(int32_t inProcessID, int32_t inTimeoutMilliseconds)
{
    GProcessInfo& info = GPPIPCManagerLocal::ProcessInfo();
    GetSessionTable();
    OpenGlobalTable();
    for (int32_t waited = 0;; waited += cListeningPoll) {
        const bool running = info.IsProcessRunning(inProcessID);
        const bool registered = fGlobalTable.Get() ? fGlobalTable->IsRegistered(inProcessID)
                                                   : GetSessionTable().IsRegistered(inProcessID);
        if (!running)
            throw GSimpleException(GMessageIDs::cTargetNotRunning);
        if (registered)
            return true;
        if (waited >= inTimeoutMilliseconds)
            return false;
        PSystem::MilliSleep(cListeningPoll);
    }
}

GPPIPCManager::ListeningState GPPIPCManager::GetListeningState(int32_t inProcessID)
{
    GProcessInfo& info = GPPIPCManagerLocal::ProcessInfo();
    // Opens (creating when missing) each queue at the path, the last first.
    // Only a queue the receiver cannot use (another version or size, or
    // damaged) makes it not listening; a failure on this side (a block that
    // cannot be made or mapped here, a lock a peer keeps) says nothing about
    // the receiver and passes to the caller.
    auto queuesOpen = [inProcessID](int32_t inPathSession, const GTable<int32_t>& inNumbers) {
        try {
            for (int32_t i = inNumbers.GetCount() - 1; i >= 0; --i) {
                bool created = false;
                GPPIPCMessageQueue queue(inPathSession, inProcessID, inNumbers[i], created);
            }
            return true;
        } catch (const GException& inFailure) {
            if (!GPPIPCAccess::IsUnusablePeerBlock(inFailure))
                throw;
            return false;
        }
    };
    // A registered process that has ended left its entries behind: they
    // are removed, so later lookups do not find it again.
    auto ended = [this, inProcessID]() {
        fCorruptedProcesses.AddUnique(inProcessID);
        CleanupCorruptedProcesses();
        return cNotListening;
    };
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    UseSessionTable().GetRegistered(inProcessID, session, numbers);
    if (!numbers.IsEmpty()) {
        if (!info.IsProcessRunning(inProcessID))
            return ended();
        if (session == CurrentSession())
            return queuesOpen(session, numbers) ? cListening : cNotListening;
    }
    if (fGlobalTable.IsNull())
        return cNotRegistered;
    numbers.RemoveAll();
    int32_t globalSession = CurrentSession();
    fGlobalTable->GetRegistered(inProcessID, globalSession, numbers);
    if (numbers.IsEmpty())
        return cNotRegistered;
    if (!info.IsProcessRunning(inProcessID))
        return ended();
    if (globalSession == CurrentSession())
        return cNotRegistered;
    return queuesOpen(-1, numbers) ? cListening : cNotListening;
}

// ---- Sending ---------------------------------------------------------------------------

GPPIPCMessageQueueMgr& GPPIPCManager::ApplyNamespaceRule(int32_t inSession, int32_t& outPathSession)
{
    if (fGlobalTable.Get() && inSession != CurrentSession()) {
        outPathSession = -1;
        return *fGlobalTable;
    }
    outPathSession = inSession;
    return GetSessionTable();
}

bool GPPIPCManager::AddAndWait(GPPIPCMessageQueue& ioQueue, GPPIPCMessageQueueMgr& ioTable, int32_t inProcessID,
                               int32_t inQueueNumber, int32_t inMessageID, const GBuffer& inData, bool inOnce,
                               bool& outAdded)
{
    {
        // Flag and record go in as one step, so that a sender finishing at
        // the same moment sees the record when it decides on the flag.
        GPPIPCMessageQueue::Locker lock(ioQueue);
        ioTable.SetBusy(inProcessID, inQueueNumber, true);
        outAdded = inOnce ? ioQueue.TryToAddRawMessageOnce(inMessageID, inData)
                          : ioQueue.TryToAddRawMessage(inMessageID, inData);
    }
    const bool taken = outAdded && WaitTillTaken(ioQueue, inProcessID, inMessageID, inData);
    // The receiver reads only while the flag is up: it goes down only when
    // no sender's record is left, decided under the queue's lock.
    try {
        GPPIPCMessageQueue::Locker lock(ioQueue);
        if (ioQueue.IsEmpty())
            ioTable.SetBusy(inProcessID, inQueueNumber, false);
    } catch (const GException& inFailure) {
        // A message the receiver took stays taken: the flag stays up (the
        // receiver then finds an empty queue) and the failure is recorded.
        if (!taken)
            throw;
        PWin32KernelObjectSupport::RecordFailure(inFailure);
    }
    return taken;
}

bool GPPIPCManager::WaitTillTaken(GPPIPCMessageQueue& ioQueue, int32_t inProcessID, int32_t inMessageID,
                                  const GBuffer& inData)
{
    const int32_t lockWait = GPPIPCAccess::GetWaits().fLockSeconds * 1000;
    try {
        for (int32_t budget = cSendBudget; budget >= 0;) {
            // A queue locked past the limit has not been read yet as far as
            // the sender knows (its receiver may be reading it): the wait goes
            // on, that lock's wait spent from the budget. A receiver that has
            // ended reads nothing: its leftover registration costs the sender
            // no wait.
            bool locked = false;
            if (!IsStillQueued(ioQueue, inMessageID, inData, locked) || HasReceiverEnded(inProcessID))
                break;
            if (locked) {
                budget -= lockWait;
                continue;
            }
            PSystem::MilliSleep(cSendPoll);
            budget -= cSendPoll;
        }
    } catch (...) {
        // A look that failed here (memory ran out) left the message where a
        // receiver that holds the queue open still reads it once the sender
        // lets go: it comes back out before the failure passes, and a
        // message the receiver took meanwhile counts as taken.
        if (!TakeBack(ioQueue, inProcessID, inMessageID, inData))
            return true;
        throw;
    }
    // Not taken in time: the message comes back out, so that it is neither
    // read later nor counted as delivered.
    return !TakeBack(ioQueue, inProcessID, inMessageID, inData);
}

bool GPPIPCManager::IsStillQueued(GPPIPCMessageQueue& ioQueue, int32_t inMessageID, const GBuffer& inData,
                                  bool& outLocked)
{
    outLocked = false;
    try {
        return ioQueue.ContainsRawMessage(inMessageID, inData);
    } catch (const GException& inFailure) {
        if (!GPPIPCAccess::IsBusy(inFailure))
            throw;
    }
    outLocked = true;
    return true;
}

bool GPPIPCManager::TakeBack(GPPIPCMessageQueue& ioQueue, int32_t inProcessID, int32_t inMessageID,
                             const GBuffer& inData)
{
    // Each try waits the queue's own lock limit; the tries go on while the
    // receiver lives, up to the take-back's longer bound. A receiver that
    // ended holding the lock leaves it abandoned, which the next try owns:
    // the try after the receiver is known to have ended is the last.
    const GPPIPCAccess::Waits waits = GPPIPCAccess::GetWaits();
    for (int32_t waited = waits.fLockSeconds;; waited += waits.fLockSeconds) {
        const bool ended = HasReceiverEnded(inProcessID);
        try {
            return ioQueue.RemoveRawMessage(inMessageID, inData);
        } catch (const GException& inFailure) {
            if (!GPPIPCAccess::IsBusy(inFailure))
                throw;
        }
        // Whether the receiver took the message is not known: it stays in
        // the queue, with the flag up, for a receiver that may still read it.
        if (waited >= waits.fTakeBackSeconds || ended)
            throw GSimpleException(GPPIPCAccess::cJobFateUnknown);
    }
}

bool GPPIPCManager::HasReceiverEnded(int32_t inProcessID)
{
    try {
        return !GPPIPCManagerLocal::ProcessInfo().IsProcessRunning(inProcessID);
    } catch (const GException&) {
        return false;  // not known to be gone
    }
}

void GPPIPCManager::NoteFailedReceiver(int32_t inProcessID)
{
    try {
        if (GPPIPCManagerLocal::ProcessInfo().IsProcessRunning(inProcessID))
            return;
    } catch (const GException&) {
        return;  // not known to be gone
    }
    fCorruptedProcesses.AddUnique(inProcessID);
}

bool GPPIPCManager::SendRaw(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber, int32_t inMessageID,
                            const GBuffer& inData)
{
    int32_t pathSession = inSession;
    GPPIPCMessageQueueMgr& table = ApplyNamespaceRule(inSession, pathSession);
    bool taken = false;
    bool tooLarge = false;
    try {
        bool created = false;
        GPPIPCMessageQueue queue(pathSession, inProcessID, inQueueNumber, created);
        bool added = false;
        taken = AddAndWait(queue, table, inProcessID, inQueueNumber, inMessageID, inData, true, added);
        if (!added) {
            if (GPPIPCMessageQueue::RawDataFitsEmptyQueue(inData))
                fDelayedMessages.Append(GSmartPtr<MessageData>(
                    new MessageData(inSession, inProcessID, inQueueNumber, inMessageID, inData, true)));
            else
                tooLarge = true;
        }
    } catch (const GException&) {
        NoteFailedReceiver(inProcessID);
        throw;
    }
    if (tooLarge)
        throw GSimpleException(GMessageIDs::cMessageTooLarge);
    return taken;
}

bool GPPIPCManager::SendJob(int32_t inProcessID, int32_t inMessageID, const GPPJobInfo& inJob)
{
    GString text;
    inJob.WriteText(text);
    GBuffer payload;
    text.GetBuffer(payload, GUTF8Encoding::GetInstance());
    return SendRaw(inProcessID, inMessageID, payload);
}

bool GPPIPCManager::SendRaw(int32_t inProcessID, int32_t inMessageID, const GBuffer& inData)
{
    const bool inSessionTable = UseSessionTable().IsRegistered(inProcessID);
    if (!inSessionTable && !(fGlobalTable.Get() && fGlobalTable->IsRegistered(inProcessID)))
        return false;
    GTable<int32_t> numbers;
    int32_t session = CurrentSession();
    GetSessionTable().GetRegistered(inProcessID, session, numbers);
    if (numbers.IsEmpty() && fGlobalTable.Get())
        fGlobalTable->GetRegistered(inProcessID, session, numbers);
    // Runs at the end whatever happens; its own failures are swallowed.
    ScopeGuard cleanup = MakeObjGuard(*this, &GPPIPCManager::CleanupCorruptedProcesses);
    (void)cleanup;
    bool taken = !numbers.IsEmpty();
    for (int32_t i = 0; i < numbers.GetCount(); ++i) {
        if (!SendRaw(session, inProcessID, numbers[i], inMessageID, inData))
            taken = false;
    }
    return taken;
}

int32_t GPPIPCManager::BroadcastRaw(int32_t inMessageID, const GBuffer& inData)
{
    ScopeGuard cleanup = MakeObjGuard(*this, &GPPIPCManager::CleanupCorruptedProcesses);
    (void)cleanup;
    GTable<int32_t> reached;
    GTable<int32_t> took;
    auto sendTo = [&](const GPair<int32_t, GPair<int32_t, int32_t>>& inEntry) {
        const int32_t processID = inEntry.fSecond.fFirst;
        try {
            if (SendRaw(inEntry.fFirst, processID, inEntry.fSecond.fSecond, inMessageID, inData))
                took.AddUnique(processID);
        } catch (const GException&) {
        }
        reached.AddUnique(processID);
    };
    GTable<GPair<int32_t, GPair<int32_t, int32_t>>> entries;
    UseSessionTable().GetRegistered(entries);
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        if (entries[i].fFirst == CurrentSession())
            sendTo(entries[i]);
    }
    if (fGlobalTable.Get()) {
        fGlobalTable->GetRegistered(entries);
        for (int32_t i = 0; i < entries.GetCount(); ++i) {
            if (reached.Find(entries[i].fSecond.fFirst) < 0)
                sendTo(entries[i]);
        }
    }
    return took.GetCount();
}

void GPPIPCManager::SendDelayedMessages()
{
    GTable<GSmartPtr<MessageData>> pending(std::move(fDelayedMessages));
    fDelayedMessages.RemoveAll();
    for (int32_t i = 0; i < pending.GetCount(); ++i) {
        const MessageData& message = *pending[i];
        try {
            int32_t pathSession = message.fSessionID;
            GPPIPCMessageQueueMgr& table = ApplyNamespaceRule(message.fSessionID, pathSession);
            bool created = false;
            GPPIPCMessageQueue queue(pathSession, message.fProcessID, message.fRegistrationNumber, created);
            bool added = false;
            AddAndWait(queue, table, message.fProcessID, message.fRegistrationNumber, message.fMessageID,
                       message.fData, message.fOnce, added);
            if (!added)
                fDelayedMessages.Append(pending[i]);
        } catch (const GException&) {
            // The message is dropped.
        }
    }
}

void GPPIPCManager::CleanupCorruptedProcesses()
{
    for (int32_t i = fCorruptedProcesses.GetCount() - 1; i >= 0; --i) {
        const int32_t processID = fCorruptedProcesses[i];
        GetSessionTable().Unregister(processID);
        if (fGlobalTable.Get())
            fGlobalTable->Unregister(processID);
        for (int32_t j = fDelayedMessages.GetCount() - 1; j >= 0; --j) {
            if (fDelayedMessages[j]->fProcessID == processID)
                fDelayedMessages.RemoveAt(j);
        }
    }
    fCorruptedProcesses.RemoveAll();
}

// ---- Receiving -------------------------------------------------------------------------

void GPPIPCManager::Receive(int32_t inSignalID, const GEmptyMessage&)
{
    if (inSignalID != cRepeaterSignal)
        return;
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GPPIPCManager::ForceProcessPendingMessages()
{
    SendDelayedMessages();
    ProcessReceivedMessages();
}

void GPPIPCManager::ReadOwnQueue(GPPIPCMessageQueueMgr& ioTable, int32_t inPathSession, int32_t inQueueNumber)
{
    const int32_t processID = CurrentProcessID();
    if (inQueueNumber == 0 || !ioTable.IsBusy(processID, inQueueNumber))
        return;
    GTable<GSmartPtr<GPPIPCMessage>> messages;
    {
        GPPIPCMessageQueue queue(inPathSession, processID, inQueueNumber);
        queue.ReadPendingMessages(messages);
    }
    for (int32_t i = 0; i < messages.GetCount(); ++i) {
        const GPPIPCMessage& message = *messages[i];
        fReceivers.ForEach(message.GetMessageID(), [&message](GPPIPCReceiver* inReceiver) {
            inReceiver->Receive(message);
        });
    }
}

void GPPIPCManager::ProcessReceivedMessages()
{
    try {
        if (fSessionTable.Get())
            ReadOwnQueue(*fSessionTable, CurrentSession(), fSessionQueueNumber);
    } catch (const GException&) {
        return;  // the own queue cannot be opened or read
    }
    if (!fReceivers.IsEmpty())
        OpenGlobalTable();  // registers the process in a table it opens
    try {
        if (fGlobalTable.Get())
            ReadOwnQueue(*fGlobalTable, -1, fGlobalQueueNumber);
    } catch (const GException&) {
    }
}
