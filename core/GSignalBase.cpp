#include "core/GSignalBase.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/GConsolidatedReceiver.h"
#include "core/GDelayedMessage.h"
#include "core/GException.h"

GDict<int32_t, GSignalBase*>* GSignalBase::sSignals = nullptr;
GMutex* GSignalBase::sStaticMutex = nullptr;
GTable<GDelayedMessageBase*>* GSignalBase::sDelayedSignals = nullptr;
GTable<GSignalBase*>* GSignalBase::sConsolidatedSignals = nullptr;
GMutex* GSignalBase::sPassMutex = nullptr;

namespace GSignalBaseStatics {

// Deletes a detached queue of delayed messages, the last message first, when
// its scope ends (also when a delivery throws).
class GDetachedQueue {
public:
    explicit GDetachedQueue(GTable<GDelayedMessageBase*>* inQueue) : fQueue(inQueue) {}
    ~GDetachedQueue()
    {
        if (fQueue == nullptr)
            return;
        for (int32_t i = fQueue->GetCount() - 1; i >= 0; --i)
            delete (*fQueue)[i];
        delete fQueue;
    }
    GDetachedQueue(const GDetachedQueue&) = delete;
    GDetachedQueue& operator=(const GDetachedQueue&) = delete;

    GTable<GDelayedMessageBase*>* Get() const { return fQueue; }

private:
    GTable<GDelayedMessageBase*>* fQueue;
};

}  // namespace GSignalBaseStatics

namespace {

// The registry is made once, on the first use that finds it missing. Its
// making has a lock of its own, constant-initialised, so nothing of it runs
// while the library loads; sMade says the registry is whole, and sMaker is
// the thread making it meanwhile.
std::mutex sMakeLock;
std::atomic<bool> sMade{false};
std::atomic<std::thread::id> sMaker{};

}  // namespace

void GSignalBase::MakeStatics()
{
    // Made once and never destroyed (see the header). All or nothing: when
    // one part cannot be made the others go again, and the next use tries
    // anew.
    std::unique_ptr<GMutex> staticMutex(new GMutex);
    std::unique_ptr<GMutex> passMutex(new GMutex);
    std::unique_ptr<GDict<int32_t, GSignalBase*>> signals(new GDict<int32_t, GSignalBase*>(7));
    std::unique_ptr<GTable<GDelayedMessageBase*>> delayed(new GTable<GDelayedMessageBase*>);
    std::unique_ptr<GTable<GSignalBase*>> consolidated(new GTable<GSignalBase*>);
    sStaticMutex = staticMutex.release();
    sPassMutex = passMutex.release();
    sSignals = signals.release();
    sDelayedSignals = delayed.release();
    sConsolidatedSignals = consolidated.release();
}

GMutex& GSignalBase::GetStaticMutex()
{
    if (sMade.load(std::memory_order_acquire))
        return *sStaticMutex;
    // Only code that an allocation of the making calls (a new-handler) can
    // come back here on the making thread: there is no registry for it, and
    // that allocation fails.
    if (sMaker.load() == std::this_thread::get_id())
        throw GMemoryException();
    std::lock_guard<std::mutex> making(sMakeLock);
    if (!sMade.load(std::memory_order_relaxed)) {
        sMaker = std::this_thread::get_id();
        try {
            MakeStatics();
        } catch (...) {
            sMaker = std::thread::id();
            throw;
        }
        sMaker = std::thread::id();
        sMade.store(true, std::memory_order_release);
    }
    return *sStaticMutex;
}

GSignalBase* GSignalBase::FindMadeSignal(int32_t inSignalID)
{
    if (!sMade.load(std::memory_order_acquire))
        return nullptr;
    return GetSignal(inSignalID);
}

void GSignalBase::ThrowPayloadMismatch(int32_t inSignalID)
{
    (void)inSignalID;
    throw GException();
}

GSignalBase::GSignalBase(int32_t inSignalID) : fSignalID(inSignalID), fConsolidatePending(false) {}

GSignalBase::~GSignalBase()
{
    // Only the shut-down deletes signals. Consolidated receivers should be
    // gone by then; any that are left forget this signal rather than keep a
    // dangling pointer.
    GMutexLocker locker(fLock);
    for (int32_t i = 0; i < fConsolidatedReceivers.GetCount(); ++i)
        fConsolidatedReceivers[i]->ForgetSignal(this);
    fConsolidatedReceivers.RemoveAll();
}

bool GSignalBase::IsConsolidatePending() const
{
    GMutexLocker locker(fLock);
    return fConsolidatePending;
}

int32_t GSignalBase::GetNumConsolidatedReceivers() const
{
    GMutexLocker locker(fLock);
    return fConsolidatedReceivers.GetCount();
}

void GSignalBase::MarkConsolidatePending()
{
    GMutexLocker locker(fLock);
    if (!fConsolidatedReceivers.IsEmpty())
        fConsolidatePending = true;
}

void GSignalBase::SubscribeConsolidated(GConsolidatedReceiver* inReceiver)
{
    GMutexLocker locker(fLock);
    const bool first = fConsolidatedReceivers.IsEmpty();
    if (first)
        SubscribeConsolidated(this);
    try {
        fConsolidatedReceivers.Append(inReceiver);
    } catch (...) {
        if (first)
            UnSubscribeConsolidated(this);
        throw;
    }
}

void GSignalBase::UnSubscribeConsolidated(GConsolidatedReceiver* inReceiver)
{
    GMutexLocker locker(fLock);
    GSignalSupport::RemoveFirst(fConsolidatedReceivers, inReceiver);
    if (fConsolidatedReceivers.IsEmpty())
        UnSubscribeConsolidated(this);
}

void GSignalBase::SubscribeConsolidated(GSignalBase* inSignal)
{
    GMutexLocker locker(GetStaticMutex());
    sConsolidatedSignals->Append(inSignal);
}

void GSignalBase::UnSubscribeConsolidated(GSignalBase* inSignal)
{
    GMutexLocker locker(GetStaticMutex());
    GSignalSupport::RemoveFirst(*sConsolidatedSignals, inSignal);
}

void GSignalBase::QueueDelayedSignal(GDelayedMessageBase* inMessage)
{
    GMutexLocker locker(GetStaticMutex());
    if (sDelayedSignals == nullptr) {
        delete inMessage;
        return;
    }
    try {
        sDelayedSignals->Append(inMessage);
    } catch (...) {
        delete inMessage;
        throw;
    }
}

void GSignalBase::RegisterSignal(GSignalBase* inSignal)
{
    GMutexLocker locker(GetStaticMutex());
    sSignals->Set(inSignal->fSignalID, inSignal);
}

GSignalBase* GSignalBase::GetSignal(int32_t inSignalID)
{
    GMutexLocker locker(GetStaticMutex());
    GSignalBase* const* found = sSignals->Find(inSignalID);
    return found ? *found : nullptr;
}

void GSignalBase::Initialize()
{
    GMutexLocker locker(GetStaticMutex());
    if (sDelayedSignals == nullptr)
        sDelayedSignals = new GTable<GDelayedMessageBase*>;
}

void GSignalBase::Finalize()
{
    // Everything is detached under the static lock and deleted after it is
    // released: a signal's destructor takes the signal's lock, which is never
    // taken inside the static lock. A registry never made holds nothing (a
    // start-up that could not make it is undone without making it now).
    if (!sMade.load(std::memory_order_acquire))
        return;
    GTable<GDelayedMessageBase*>* queue = nullptr;
    GTable<GSignalBase*> signals;
    {
        GMutexLocker locker(GetStaticMutex());
        signals.Reserve(sSignals->GetCount());
        queue = sDelayedSignals;
        sDelayedSignals = nullptr;
        GDictIterator<int32_t, GSignalBase*> it(*sSignals);
        while (it.Next())
            signals.Append(it.GetValue());
        sSignals->RemoveAll();
        sConsolidatedSignals->RemoveAll();
    }
    {
        GSignalBaseStatics::GDetachedQueue deleted(queue);  // the messages, then the queue
    }
    for (int32_t i = 0; i < signals.GetCount(); ++i)
        delete signals[i];
}

// The pass takes the static lock only to detach the queue and to copy the list
// of signals, and a signal's lock only to read and clear its flag; deliveries
// run with neither held. Holding the static lock across the pass, while a send
// holds a signal's lock and waits for the static lock to queue a message,
// would let two threads wait on each other. Passes still run one at a time:
// the pass lock is held throughout, and nothing waits for it while holding
// another lock of the signals (unless a receiver starts a pass of its own
// while another thread's pass waits to deliver to it).
void GSignalBase::SendDelayedSignals()
{
    GetStaticMutex();  // makes the static state
    GMutexLocker passLocker(*sPassMutex);

    // 1. The delayed messages queued so far, in order of sending. Messages
    //    queued meanwhile go to a new queue and wait for the next pass.
    {
        GTable<GDelayedMessageBase*>* detached = nullptr;
        {
            GMutexLocker locker(GetStaticMutex());
            if (sDelayedSignals != nullptr) {
                GTable<GDelayedMessageBase*>* fresh = new GTable<GDelayedMessageBase*>;
                detached = sDelayedSignals;
                sDelayedSignals = fresh;
            }
        }
        GSignalBaseStatics::GDetachedQueue queue(detached);
        if (detached != nullptr) {
            const int32_t count = detached->GetCount();
            for (int32_t i = 0; i < count; ++i)
                (*detached)[i]->Deliver();
        }
    }

    // 2. The consolidated receivers of the signals sent on since the last
    //    pass, each once, in the order of the signals and their receivers.
    GTable<GSignalBase*> signals;
    {
        GMutexLocker locker(GetStaticMutex());
        signals = *sConsolidatedSignals;
    }
    GTable<GConsolidatedReceiver*> receivers;
    for (int32_t i = 0; i < signals.GetCount(); ++i) {
        GSignalBase* signal = signals[i];
        GMutexLocker locker(signal->fLock);
        if (!signal->fConsolidatePending)
            continue;
        signal->fConsolidatePending = false;
        for (int32_t r = 0; r < signal->fConsolidatedReceivers.GetCount(); ++r) {
            GConsolidatedReceiver* receiver = signal->fConsolidatedReceivers[r];
            if (GSignalSupport::FindFirst(receivers, receiver) < 0)
                receivers.Append(receiver);
        }
    }

    // 3. One call each.
    GTableIteratorT<GConsolidatedReceiver*> it(receivers);
    while (it.Next())
        it.Current()->ReceiveConsolidated();
}
