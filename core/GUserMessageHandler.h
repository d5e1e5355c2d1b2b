// GUserMessageHandler: runs queued commands at the next idle signal (100).
//
// Work that must not run inside the current call, such as an error message
// raised deep inside an operation, is wrapped in a GCommand and queued here.
// The handler is subscribed to signal 100 exactly while commands wait; on the
// signal it runs them one after another, first queued first, on the sending
// thread and outside its own lock, and then leaves the signal. Commands queued
// by a running command (or by another thread meanwhile) run in the same
// signal.
//
// Locks: delivery of signal 100 holds the signal's lock and then takes the
// handler's lock, so the handler never asks for the signal's lock while it
// holds its own: RegisterMessage decides under its lock whether the handler
// must subscribe and subscribes after releasing it. A flag, guarded by the
// handler's lock, records that the subscription is in place or under way, so
// the handler is entered in the signal once at most.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GCommand.h"
#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GMutexLocker.h"

class GUserMessageHandler : public GReceiver<GEmptyMessage> {
public:
    // Shows its title and message with GUserMessage::ShowErrorMessage.
    class ErrorMessageObject : public GCommand {
    public:
        ErrorMessageObject(const GString& inTitle, const GString& inMessage);
        ~ErrorMessageObject() override;
        void Execute() override;

        const GString& GetTitle() const { return fTitle; }
        const GString& GetMessage() const { return fMessage; }

    private:
        GString fTitle;
        GString fMessage;
    };

    // The handler made by Initialize. Outside the framework's start-up and
    // shut-down there is none: GSimpleException 2450.
    static GUserMessageHandler& GetInstance();

    // Framework start-up: makes the handler (nothing when there is one).
    static void Initialize();
    // Framework shut-down: deletes the handler, whose waiting commands are
    // deleted without running, and forgets it.
    static void Finalize();

    // Queues the command; the handler takes it over from the owning pointer
    // (a null pointer queues nothing). A command that cannot be queued is
    // deleted. The first command of an empty queue subscribes the handler to
    // signal 100.
    void RegisterMessage(GAutoPtr<GCommand, GDeletePtr> inCommand);
    // Queues an ErrorMessageObject with the title and the message.
    void RegisterErrorMessage(const GString& inTitle, const GString& inMessage);

    // The number of commands waiting.
    int32_t GetNumWaiting() const;

private:
    GUserMessageHandler();
    // Deletes the waiting commands, last first, without running them, and
    // leaves signal 100.
    ~GUserMessageHandler() override;

    // Signal 100: runs the queue until it is empty, then leaves the signal.
    // Other ids are ignored. A command that throws is deleted and the
    // exception passes to the sender; the rest stays queued and the handler
    // stays subscribed.
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

    // The first command, taken out of the queue; null, with the handler
    // unsubscribed, when the queue is empty.
    GCommand* TakeNextOrLeave();

    static GUserMessageHandler* sInstance;  // owned

    mutable GMutex fLock;       // recursive; guards the queue and the flag
    GTable<GCommand*> fQueue;   // first to run first; owned
    bool fSubscribed;           // subscribed to 100, or about to be
};
