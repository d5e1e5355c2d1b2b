// GIPCProcessTable: the layout and the operations that the process tables of
// shared memory share: the IPC manager's table (GIPCMessageQueueMgr) and the
// printer link's. A table's payload holds signed 32-bit little-endian
// integers:
//
//   payload offset 0: version
//                  4: counter, the seed of the number search (clock() at
//                     creation, +1 per search)
//                  8: end: the payload offset after the last entry (12: none)
//                 12: entries of a fixed size, unordered and without gaps;
//                     each begins with a process id and a number
//
// The entry size and the most entries are the table's own; an end that does
// not fall on an entry boundary inside the table is damage (GSimpleException
// 40163) and no operation reads or writes by it. Callers hold the table's
// lock where an operation says so.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GPair.h"
#include "core/GTable.h"
#include "platform/GSharedMemory.h"

class GIPCProcessTable {
public:
    static constexpr int32_t cCounterOffset = 4;
    static constexpr int32_t cEndOffset = 8;
    static constexpr int32_t cEntriesOffset = 12;

    constexpr GIPCProcessTable(int32_t inEntrySize, int32_t inMaxEntries)
        : fEntrySize(inEntrySize), fMaxEntries(inMaxEntries)
    {
    }

    // The header of a new table: the version, the counter clock() and no
    // entries. The table's block writes it with the lock hold that creates
    // the block (GSharedMemoryBase), so no opener finds the table unmade.
    static GTable<int32_t> NewHeader(int32_t inVersion);
    // After opening: a table just created (inCreated) has its header; an
    // existing one must have the version (GSimpleException 40154 otherwise),
    // and one whose maker has not written its header yet is waited for
    // (GIPCBlockVersion::AwaitMaker). Call it with no lock scope open.
    static void Start(GSharedMemory& ioTable, bool inCreated, int32_t inVersion);
    // Takes the lock: GSimpleException 40154 unless the table has the
    // version (a peer of another version may have made or rewritten it).
    static void CheckVersion(GSharedMemory& ioTable, int32_t inVersion);

    // The end of the entries (see above). Under the lock.
    int32_t ReadEnd(GSharedMemory& ioTable) const;
    // Steps the counter under the lock, then draws numbers from it (1 to
    // 32767) until one is held by no entry; each read takes the lock on its
    // own. 0 when the table cannot be read.
    int32_t FindUnusedNumber(GSharedMemory& ioTable) const;
    // The offset of the first entry of the pair; 0 when there is none. Under
    // the lock.
    int32_t FindEntry(GSharedMemory& ioTable, int32_t inProcessID, int32_t inNumber) const;
    // Whether an entry holds the process. Under the lock.
    bool HoldsProcess(GSharedMemory& ioTable, int32_t inProcessID) const;
    // The (process id, number) of the entry at inOffset. Under the lock.
    static GPair<int32_t, int32_t> ReadPair(GSharedMemory& ioTable, int32_t inOffset);
    // Removes the entry at inOffset: the last entry moves into the hole, so
    // the entries keep without gaps, and the end (ioEnd, also stored in the
    // table) moves back by one entry. Under the lock.
    void RemoveEntry(GSharedMemory& ioTable, int32_t inOffset, int32_t& ioEnd) const;

    // Takes the lock and appends every entry as (inSessionID, (process id,
    // number)), in table order.
    void AppendEntries(GSharedMemory& ioTable, int32_t inSessionID,
                       GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& ioEntries) const;
    // Takes the lock and appends the numbers of the process's entries, in
    // table order; whether there was any.
    bool AppendNumbers(GSharedMemory& ioTable, int32_t inProcessID, GTable<int32_t>& ioNumbers) const;

    // The walk over the tables of the visited sessions (GetSessionsToVisit):
    // inOpen (session, holder) sets the holder to that session's table and
    // answers whether there is one (OpenVisitedTable). Exceptions pass.
    //
    // Appends every entry of every table as (session, (process id, number)),
    // in session and table order.
    template <class OpenTable>
    void ListEntries(const GTable<int32_t>& inSessions, OpenTable&& inOpen,
                     GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& ioEntries) const
    {
        for (int32_t i = 0; i < inSessions.GetCount(); ++i) {
            GAutoPtr<GSharedMemory, GDeletePtr> table;
            if (inOpen(inSessions[i], table))
                AppendEntries(*table, inSessions[i], ioEntries);
        }
    }
    // Appends the numbers of the process in the first table that holds it
    // and sets outSession to its session; false (nothing changed) when no
    // table does.
    template <class OpenTable>
    bool FindProcess(const GTable<int32_t>& inSessions, OpenTable&& inOpen, int32_t inProcessID,
                     int32_t& outSession, GTable<int32_t>& ioNumbers) const
    {
        for (int32_t i = 0; i < inSessions.GetCount(); ++i) {
            GAutoPtr<GSharedMemory, GDeletePtr> table;
            if (inOpen(inSessions[i], table) && AppendNumbers(*table, inProcessID, ioNumbers)) {
                outSession = inSessions[i];
                return true;
            }
        }
        return false;
    }
    // The table of a visited session: ioOwnTable (not owned) for the
    // caller's session, else the block of the id at inOtherPath, opened with
    // inAccess only when its mapping exists; false when it does not.
    static bool OpenVisitedTable(int32_t inSession, GSharedMemory& ioOwnTable, const GBuffer& inOtherPath,
                                 const GBuffer& inID, const GSharedMemoryAccess& inAccess,
                                 GAutoPtr<GSharedMemory, GDeletePtr>& outHolder);

    // The name of a table's mapping in a namespace: the shared-data prefix
    // and the table's id.
    static GBuffer MappingName(const GBuffer& inID);
    // The sessions whose tables are visited, in order: every session, and
    // the global namespace (-1) only on Windows NT versions from 5.0
    // (3003) up to inLastSharedOSCode, where sessions share it with
    // services.
    static void GetSessionsToVisit(int32_t inLastSharedOSCode, GTable<int32_t>& outSessionIDs);

private:
    int32_t fEntrySize;
    int32_t fMaxEntries;
};
