// Delayed messages: a copy of a message sent on a signal with delayed
// receivers, queued until the next GSignalBase::SendDelayedSignals pass.
#pragma once

class GDelayedMessageBase {
public:
    GDelayedMessageBase() = default;
    virtual ~GDelayedMessageBase() = default;
    GDelayedMessageBase(const GDelayedMessageBase&) = delete;
    GDelayedMessageBase& operator=(const GDelayedMessageBase&) = delete;

    // Delivers the message to its signal's delayed receivers.
    virtual void Deliver() = 0;
};

template <class T>
class GSignal;

template <class T>
class GDelayedMessage : public GDelayedMessageBase {
public:
    GDelayedMessage(const T& inMessage, GSignal<T>* inSignal) : fMessage(inMessage), fSignal(inSignal) {}

    void Deliver() override { fSignal->DeliverDelayed(fMessage); }

private:
    T fMessage;
    GSignal<T>* fSignal;  // registered signals live until GSignalBase::Finalize, which deletes the queue first
};
