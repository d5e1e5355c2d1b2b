// GPPIPCMessageQueueMgr: a process table of the printer-processor link, a
// shared-memory block in which every process that receives printer-processor
// messages enters its process id with a queue number and a busy flag.
// Senders look receivers up here and raise an entry's busy flag while they
// wait on its queue (GPPIPCMessageQueue); the receiver reads its queue while
// the flag is up.
//
// There is a session table (at the session's namespace path) and a global
// table (at the global path); where the system has no session namespaces both
// are the same block. The block's id is "GIPC_PP" ("GIPCTest_PP" for the test
// table), so the session table of session 1 is the mapping
// Session\1\OrvShDGIPC_PP, guarded by the mutex Global\OrvShLGIPC_PP.
//
// The layout is shared with the printer-processor application; all integers
// are signed 32-bit little-endian:
//
//   payload offset 0: version (1)
//                  4: counter: clock() at creation, +1 per number drawn
//                  8: end: the payload offset after the last entry (12: none)
//                 12: entries of 12 bytes (process id, queue number, busy),
//                     at most 256, unordered and without gaps
//
// An end that does not fall on an entry boundary inside the table is damage:
// no operation reads or writes by it. Every operation but the constructor
// swallows framework exceptions and answers false, 0 or nothing, except a
// lock that a peer kept past the link's limit (40202, GPPIPCAccess) and
// memory running out in this process, which pass to the caller. The block of a user's session is the user's own; the
// global table (and the table of session 0, which is in the global
// namespace) and every table's mutex are open to every user (GPPIPCAccess).
// An object is used by one thread.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GPair.h"
#include "core/GTable.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"

class GPPIPCMessageQueueMgr {
public:
    enum TableType {
        cNormalTable = 0,  // "GIPC_PP"
        cTestTable = 1     // any value but 0: "GIPCTest_PP"
    };

    static constexpr int32_t cTableSize = 3084;  // the payload of a table block
    static constexpr int32_t cEntriesOffset = 12;
    static constexpr int32_t cEntrySize = 12;
    static constexpr int32_t cMaxEntries = 256;
    static constexpr int32_t cVersion = 1;

    // Opens the global table (inGlobal) or the current session's table, or
    // creates it with version 1, the counter clock() and no entries, all
    // under the lock hold that creates it. A table a peer is still making
    // (version 0) is waited for, a bounded time (GIPCBlockVersion).
    // GSimpleException 40154 for an existing table of another version, 40168
    // for one of another size.
    GPPIPCMessageQueueMgr(bool inGlobal, int32_t inTableType);
    // Removes every entry this object registered, the last first, then
    // closes the table.
    ~GPPIPCMessageQueueMgr();

    GPPIPCMessageQueueMgr(const GPPIPCMessageQueueMgr&) = delete;
    GPPIPCMessageQueueMgr& operator=(const GPPIPCMessageQueueMgr&) = delete;

    // Enters the process with a new queue number (1 to 32767, held by no
    // other entry), busy 0; returns the number, or 0 (nothing entered) when
    // the table is full or damaged.
    int32_t Register(int32_t inProcessID);
    // Removes the first entry of the pair: the last entry moves into its
    // place. The pair leaves this object's registrations.
    void Unregister(int32_t inProcessID, int32_t inQueueNumber);
    // Removes every entry of the process.
    void Unregister(const int32_t& inProcessID);
    bool IsRegistered(int32_t inProcessID);
    // Empties the table, then lists every entry of every visited session's
    // table as (session, (process id, queue number)), in table order.
    void GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations);
    // Appends the queue numbers of the process in the first visited
    // session's table that holds it, and sets outSession to that session;
    // nothing changes when no table holds it.
    void GetRegistered(int32_t inProcessID, int32_t& outSession, GTable<int32_t>& outQueueNumbers);
    // The busy flag of the first entry of the pair; nothing (false) when
    // there is none.
    void SetBusy(int32_t inProcessID, int32_t inQueueNumber, bool inBusy);
    bool IsBusy(int32_t inProcessID, int32_t inQueueNumber);

    // GSimpleException 40154 when the table no longer has version 1 or its
    // end lies off the entries (a printer processor of another version wrote
    // it); the lock's failure when a peer keeps it past the limit; the
    // system's failure (PWin32KernelObjectException::IsHeldByOwnProgram) when
    // the table is no longer the one of its name: a program of the user's own
    // built on an earlier version of the system's objects made another table
    // under it, where the peers of the two cannot meet.
    void CheckVersion();

    // The search for an unused queue number; 0 when it fails.
    int32_t FindUnusedRegistrationID();
    // The table of the session: this object's own block (not owned) for the
    // current session, else the block at that session's path (the global
    // path for the global table) when it exists; false when it does not.
    bool GetMgrSharedMem(int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder);

    // The memory path followed by the table id; where it is the same for the
    // global and the session table, there is only one table.
    static GBuffer GetFullName(bool inGlobal, int32_t inTableType);
    // "GIPC_PP" or "GIPCTest_PP".
    static GBuffer GetTableID(int32_t inTableType);
    // The global path, or the current session's path.
    static GBuffer GetMemoryPath(bool inGlobal);
    // The sessions whose tables the listings visit, in order.
    static void GetSessionsToVisit(GTable<int32_t>& outSessions);

private:
    bool fGlobal;
    bool fInitialising;
    int32_t fTableType;
    GSharedMemory fTable;
    GTable<GPair<int32_t, int32_t>> fRegistrations;  // (process id, queue number)
};
