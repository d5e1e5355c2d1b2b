#include "core/GUserMessageHandler.h"

#include "core/GBasicSignals.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GUserMessage.h"

GUserMessageHandler* GUserMessageHandler::sInstance = nullptr;

// ---------------------------------------------------------------------------
// ErrorMessageObject

GUserMessageHandler::ErrorMessageObject::ErrorMessageObject(const GString& inTitle, const GString& inMessage)
    : fTitle(inTitle), fMessage(inMessage)
{
}

GUserMessageHandler::ErrorMessageObject::~ErrorMessageObject() = default;

void GUserMessageHandler::ErrorMessageObject::Execute()
{
    GUserMessage::GetInstance().ShowErrorMessage(fTitle, fMessage);
}

// ---------------------------------------------------------------------------
// The handler

GUserMessageHandler& GUserMessageHandler::GetInstance()
{
    if (sInstance == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);
    return *sInstance;
}

void GUserMessageHandler::Initialize()
{
    if (sInstance == nullptr)
        sInstance = new GUserMessageHandler;
}

void GUserMessageHandler::Finalize()
{
    GUserMessageHandler* handler = sInstance;
    sInstance = nullptr;
    delete handler;
}

GUserMessageHandler::GUserMessageHandler() : fSubscribed(false) {}

GUserMessageHandler::~GUserMessageHandler()
{
    GTable<GCommand*> waiting;
    {
        GMutexLocker locker(fLock);
        waiting = std::move(fQueue);
        fSubscribed = false;
    }
    for (int32_t i = waiting.GetCount() - 1; i >= 0; --i)
        delete waiting[i];
    if (IsSubscribed(GBasicSignals::cIdleTimeSignal))
        UnSubscribe(GBasicSignals::cIdleTimeSignal);
}

void GUserMessageHandler::RegisterMessage(GAutoPtr<GCommand, GDeletePtr> inCommand)
{
    if (inCommand.IsNull())
        return;
    bool mustSubscribe = false;
    {
        GMutexLocker locker(fLock);
        fQueue.Append(inCommand.Get());  // when this throws, inCommand still deletes it
        inCommand.Release();
        if (!fSubscribed) {
            fSubscribed = true;
            mustSubscribe = true;
        }
    }
    // Subscribing takes the signal's lock: never while holding ours (see the
    // header). The flag keeps other threads from subscribing as well; a
    // delivery that empties the queue meanwhile cannot unsubscribe before we
    // have subscribed, because it clears the flag under our lock first.
    if (mustSubscribe) {
        try {
            Subscribe(GBasicSignals::cIdleTimeSignal);
        } catch (...) {
            // The command stays queued; the next registration subscribes.
            GMutexLocker locker(fLock);
            fSubscribed = false;
            throw;
        }
    }
}

void GUserMessageHandler::RegisterErrorMessage(const GString& inTitle, const GString& inMessage)
{
    RegisterMessage(GAutoPtr<GCommand, GDeletePtr>(new ErrorMessageObject(inTitle, inMessage)));
}

int32_t GUserMessageHandler::GetNumWaiting() const
{
    GMutexLocker locker(fLock);
    return fQueue.GetCount();
}

void GUserMessageHandler::Receive(int32_t inSignalID, const GEmptyMessage& inMessage)
{
    (void)inMessage;
    if (inSignalID != GBasicSignals::cIdleTimeSignal)
        return;
    while (GCommand* next = TakeNextOrLeave()) {
        GAutoPtr<GCommand, GDeletePtr> command(next);
        command->Execute();
    }
}

GCommand* GUserMessageHandler::TakeNextOrLeave()
{
    GMutexLocker locker(fLock);
    if (fQueue.IsEmpty()) {
        // Delivery holds signal 100's lock already: leaving the signal here
        // re-enters that lock and takes none in the opposite order.
        if (fSubscribed) {
            fSubscribed = false;
            UnSubscribe(GBasicSignals::cIdleTimeSignal);
        }
        return nullptr;
    }
    GCommand* command = fQueue[0];
    fQueue.RemoveAt(0);
    return command;
}
