// GIPCMessageQueueMgr: the process table of a session, a shared-memory block
// in which every listening process enters its process id and a registration
// number; each registration owns one message queue (GIPCMessageQueue).
//
// The block's identifier is "GIPC" ("GIPCTest" for the test table), its
// mapping lives in the session's namespace (for example
// Session\1\OrvShDGIPC) and its payload is cTableSize bytes; the tables of
// all sessions share one mutex. The layout is shared with separately built
// programs; all integers are signed 32-bit little-endian:
//
//   payload offset 0: version (1)
//                  4: seed of the registration-number search
//                  8: end: the payload offset after the last entry (12: none)
//                 12: entries of 8 bytes (process id, registration number),
//                     at most 1024, unordered and without gaps
//
// An end that does not fall on an entry boundary inside the table is damage:
// no operation reads or writes by it.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GPair.h"
#include "core/GTable.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemory.h"

class GIPCMessageQueueMgr {
public:
    enum ManagerType {
        cNormalManager = 0,  // the table "GIPC"
        cTestManager = 1     // any value but 0: the table "GIPCTest"
    };

    static constexpr int32_t cTableSize = 8204;   // the payload of a table block
    static constexpr int32_t cEntriesOffset = 12;
    static constexpr int32_t cEntrySize = 8;
    static constexpr int32_t cMaxEntries = 1024;
    static constexpr int32_t cVersion = 1;

    // Opens the current session's table, or creates it with version 1, the
    // seed clock() and no entries. GSimpleException 40154 for an existing
    // table of another version, 40168 for one of another size.
    explicit GIPCMessageQueueMgr(ManagerType inType = cNormalManager);
    // Removes every registration this object made, the last first, then
    // closes the table.
    ~GIPCMessageQueueMgr();

    GIPCMessageQueueMgr(const GIPCMessageQueueMgr&) = delete;
    GIPCMessageQueueMgr& operator=(const GIPCMessageQueueMgr&) = delete;

    // Enters the process with a new registration number (1 to 32767, not
    // held by another entry) and returns the number; 0 when the table is
    // full or damaged or no number could be found. No entry is made then.
    int32_t Register(int32_t inProcessID);
    // The two steps of Register, for a process that makes its queue between
    // them, so that a sender that finds the entry finds the queue: a new
    // registration number (0 when the table is damaged or none could be
    // found; nothing is written), then the entry of the process with it
    // (false, and no entry, when the table is full or damaged).
    int32_t NewRegistrationNumber();
    bool Enter(int32_t inProcessID, int32_t inRegistrationNumber);
    // Removes the first entry equal to the pair from the current session's
    // table, and the pair from this object's registrations.
    void Unregister(int32_t inProcessID, int32_t inRegistrationNumber);
    // Removes every entry of the process from the current session's table,
    // and those pairs from this object's registrations.
    void Unregister(const int32_t& inProcessID);
    // Whether the current session's table holds an entry of the process;
    // false for a damaged table.
    bool IsRegistered(int32_t inProcessID);
    // Empties the table, then lists every entry of every visited session's
    // table as (session id, (process id, registration number)), in table
    // order. A damaged or vanished table ends the listing with what was
    // collected.
    void GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations);
    // Empties the numbers, then fills them with the registration numbers of
    // the process in the first visited session whose table holds it, and
    // sets outSessionID to that session (unchanged when none does).
    void GetRegistered(int32_t inProcessID, int32_t& outSessionID, GTable<int32_t>& outNumbers);

    // Whether this object created the table.
    bool WasCreated() const { return fCreated; }

private:
    // The namespace path of the current session.
    static GBuffer GetMemoryPath();
    // The table of the session: this object's own block (not owned) for the
    // current session, a newly opened block (owned) for another session whose
    // table exists; false, with the holder unchanged, when it does not.
    bool GetMgrSharedMem(int32_t inSessionID, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder);

    // The sessions whose tables the listings visit, in order.
    static void GetSessionsToVisit(GTable<int32_t>& outSessionIDs);
    // The table identifier of the type.
    static const GShMemID& GetTableID(ManagerType inType);
    // Removes the first pair of this object's registrations equal to the
    // given one (all of them with inAll).
    void ForgetRegistration(int32_t inProcessID, int32_t inRegistrationNumber, bool inAll);

    bool fCreated;
    ManagerType fType;
    GSharedMemory fTable;
    GTable<GPair<int32_t, int32_t>> fRegistrations;  // (process id, registration number)
};
