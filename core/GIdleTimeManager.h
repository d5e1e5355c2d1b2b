// GIdleTimeManager: runs the registered GIdleTimeClient objects in turn on
// repeater ticks (signal 101).
//
// At most every 0.25 seconds a tick starts a turn: the clients get steps one
// at a time, in rotation, for about 0.05 seconds (at least one step per turn;
// one long step ends the turn). A client whose step returns false is dropped.
// The manager is subscribed to signal 101, and its timer runs, only while it
// has clients.
//
// The client table and the rotation have no lock: clients are registered,
// unregistered and run on the thread that sends signal 101. Only the
// subscription state is read under the receiver's lock.
#pragma once

#include <cstdint>

#include "core/GEmptyMessage.h"
#include "core/GTimer.h"
#include "core/GReceiver.h"
#include "core/GTable.h"

class GIdleTimeClient;

class GIdleTimeManager : public GReceiver<GEmptyMessage> {
public:
    // The time between turns and the time budget of one turn, in seconds.
    static constexpr double cTurnInterval = 0.25;
    static constexpr double cTurnBudget = 0.05;

    // Framework start-up: makes the manager (nothing when there is one).
    static void Initialize();
    // Framework shut-down: deletes the manager and forgets it. Registered
    // clients are neither deleted nor told.
    static void Finalize();
    // The manager, or null outside start-up and shut-down.
    static GIdleTimeManager* GetInstance();

    // Appends the client unless it is registered already (a null client is
    // ignored); then subscribes to signal 101 when this is the first client.
    void RegisterClient(GIdleTimeClient* inClient);
    // Removes the client when it is registered (the rotation position stays);
    // then leaves signal 101 when no client remains.
    void UnRegisterClient(GIdleTimeClient* inClient);

    // Whether any client is registered.
    bool NeedsNextRun() const;

private:
    GIdleTimeManager();
    // Frees the client table; leaves signal 101 when still subscribed.
    ~GIdleTimeManager() override;

    // One turn, on signal 101; other ids are ignored.
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

    // Runs one step of the next client and drops it when it is finished.
    // True when clients remain.
    bool Execute();
    // Advances the rotation and returns the client there; null without clients.
    GIdleTimeClient* ScheduleIdleTimeClient();
    // Subscribed to 101 with the timer running while there are clients;
    // unsubscribed with the timer stopped while there are none.
    void UpdateRepeaterSubscription();

    static GIdleTimeManager* sInstance;  // owned

    GTimer fTimer;               // runs while subscribed to 101
    int32_t fPosition;                   // index of the client that ran last
    GTable<GIdleTimeClient*> fClients;   // in order of registration, each once, not owned
};
