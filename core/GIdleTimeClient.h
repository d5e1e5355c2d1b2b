// GIdleTimeClient: background work done in small steps in idle time.
//
// A task derives from it, implements DoIdleTime (one step; true when more
// steps are wanted) and calls Start. The process-wide GIdleTimeManager then
// gives it steps in turn with its other clients on repeater ticks (signal
// 101) until a step returns false, Stop is called or the client is destroyed.
// Steps run on the thread that sends signal 101.
#pragma once

class GIdleTimeClient {
public:
    GIdleTimeClient() = default;
    // A client has no data: a copy starts unregistered.
    GIdleTimeClient(const GIdleTimeClient&) {}
    GIdleTimeClient& operator=(const GIdleTimeClient&) { return *this; }

    // Unregisters the client from the manager, when there is one.
    virtual ~GIdleTimeClient();

    // One step of the work: true asks for further steps, false means the
    // client is finished (the manager then drops it).
    virtual bool DoIdleTime() = 0;

    // Registers the client with the manager / unregisters it. Without a
    // manager (before the framework start-up, after its shut-down) nothing
    // happens.
    void Start();
    void Stop();
};
