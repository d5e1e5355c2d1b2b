/*
 * Keeps a shared-memory table from which senders learn which processes receive messages, under
 * which queue number, and whether a queue is flagged busy. Register appends an entry and remembers
 * its pair in fRegistrations, so that the destructor can take out what this object entered.
 * Changes and searches of the own table run under its lock, while the GetRegistered overloads walk
 * the tables of several sessions through GetMgrSharedMem. Failures there go to
 * GPPIPCAccess::RethrowIfToBeTold: either it throws them on, or the method ends quietly with a
 * neutral result such as 0 or false.
 */
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GIPCProcessTable.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PWin32SharedMemory.h"
#include "plugin/printerlink/GPPIPCAccess.h"

namespace GPPIPCMessageQueueMgrLocal {

const char* const cTableSuffix = "_PP";

constexpr GIPCProcessTable cLayout(GPPIPCMessageQueueMgr::cEntrySize, GPPIPCMessageQueueMgr::cMaxEntries);
// Register's test for a full table and the loop in Unregister count from this class's offset,
// while cLayout finds entries from its own; if the two differed, they would read and write at the
// wrong places.
static_assert(GPPIPCMessageQueueMgr::cEntriesOffset == GIPCProcessTable::cEntriesOffset, "the shared layout");

// The fields stand in their stored order, four bytes each, so fBusy is at entry offset 8. The
// defaults make a new registration start with its flag down.
struct Entry {
    int32_t fProcessID = 0;
    int32_t fQueueNumber = 0;
    int32_t fBusy = 0;
};

Entry ReadEntry(GSharedMemory& ioTable, int32_t inOffset)
{
    Entry entry;
    // The cursor belongs to the table object and moves on with each read, so the caller must hold
    // the table's lock and pass the offset of an entry's first field.
    ioTable.SetCursor(inOffset);
    ioTable.ReadLong(entry.fProcessID);
    ioTable.ReadLong(entry.fQueueNumber);
    ioTable.ReadLong(entry.fBusy);
    return entry;
}

void WriteEntry(GSharedMemory& ioTable, int32_t inOffset, const Entry& inEntry)
{
    ioTable.SetCursor(inOffset);
    ioTable.WriteLong(inEntry.fProcessID);
    ioTable.WriteLong(inEntry.fQueueNumber);
    ioTable.WriteLong(inEntry.fBusy);
}

// Who may open the table: every user for the global table, which every
// session shares, and for the table of session 0, whose namespace is the
// global one (a printer processor running as a service); the user alone for
// the table of a user's session.
GSharedMemoryAccess TableAccess(bool inGlobal)
{
    if (inGlobal || GSessionInfo::GetInstance()->GetCurrentSessionID() == 0)
        return GPPIPCAccess::SharedBlockAccess();
    return GPPIPCAccess::BlockAccess();
}

}  // namespace GPPIPCMessageQueueMgrLocal

// fInitialising is handed to the constructor of fTable and must be initialised before it; members
// are initialised in the order of their declaration, so moving it behind fTable would overwrite
// what that constructor stored.
GPPIPCMessageQueueMgr::GPPIPCMessageQueueMgr(bool inGlobal, int32_t inTableType)
    : fGlobal(inGlobal),
      fInitialising(false),
      fTableType(inTableType),
      fTable(GetMemoryPath(inGlobal), GetTableID(inTableType), cTableSize, fInitialising,
             GPPIPCMessageQueueMgrLocal::TableAccess(inGlobal), GIPCProcessTable::NewHeader(cVersion))
{
    GIPCProcessTable::Start(fTable, fInitialising, cVersion);
    fInitialising = false;
}

GPPIPCMessageQueueMgr::~GPPIPCMessageQueueMgr()
{
    // Unregister drops its own failures but a table a peer keeps locked; the
    // pair is forgotten in any case.
    while (!fRegistrations.IsEmpty()) {
        const GPair<int32_t, int32_t> last = fRegistrations[fRegistrations.GetCount() - 1];
        // Unregister normally removes the pair itself. When it throws it has not reached that
        // step, the count is unchanged, and the pair is dropped by hand below; without that the
        // loop would never end.
        const int32_t count = fRegistrations.GetCount();
        try {
            Unregister(last.fFirst, last.fSecond);
        } catch (const GException&) {
            // The entry stays until a sender's clean-up removes it.
        }
        if (fRegistrations.GetCount() == count)
            fRegistrations.RemoveAt(count - 1);
    }
}

GBuffer GPPIPCMessageQueueMgr::GetTableID(int32_t inTableType)
{
    // Any type other than cNormalTable selects the test table. The suffix keeps the name apart
    // from that of the bare special id.
    GShMemID id = GShMemID::GetSpecialID(inTableType == cNormalTable ? GShMemID::cIDGIPC : GShMemID::cIDGIPCTest);
    id += GShMemID(GPPIPCMessageQueueMgrLocal::cTableSuffix);
    return id.GetBuffer();
}

GBuffer GPPIPCMessageQueueMgr::GetMemoryPath(bool inGlobal)
{
    GSessionInfo* info = GSessionInfo::GetInstance();
    // -1 asks for the global path. The constructor and CheckVersion both take their path from
    // here, so they name the same block.
    return info->GetMemoryPath(inGlobal ? -1 : info->GetCurrentSessionID());
}

GBuffer GPPIPCMessageQueueMgr::GetFullName(bool inGlobal, int32_t inTableType)
{
    GBuffer name = GetMemoryPath(inGlobal);
    name += GetTableID(inTableType);
    return name;
}

void GPPIPCMessageQueueMgr::CheckVersion()
{
    PWin32SharedMemory::Exists(GetMemoryPath(fGlobal), GIPCProcessTable::MappingName(GetTableID(fTableType)));
    GSharedMemoryLocker lock(fTable);
    // The version comes first, because the end offset has a known meaning only in a table of this
    // version. Both steps run under one hold of the lock, and a failure of the lock or of this
    // check passes unchanged, as it lies outside the try.
    GIPCProcessTable::CheckVersion(fTable, cVersion);
    try {
        GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
    } catch (const GException&) {
        // Entries that a table of this version cannot hold.
        throw GSimpleException(GMessageIDs::cUnknownIPCVersion);
    }
}

int32_t GPPIPCMessageQueueMgr::FindUnusedRegistrationID()
{
    return GPPIPCMessageQueueMgrLocal::cLayout.FindUnusedNumber(fTable);
}

int32_t GPPIPCMessageQueueMgr::Register(int32_t inProcessID)
{
    const int32_t number = FindUnusedRegistrationID();
    if (number == 0)
        return 0;
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t end = GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
        // The end offset is where the next entry goes: with two entries it is cEntriesOffset + 2 *
        // cEntrySize, and the new one becomes the third. It is read under the same lock as the
        // write, so no other process can take the place meanwhile.
        if (end >= cEntriesOffset + cMaxEntries * cEntrySize)
            return 0;  // full: nothing written
        GPPIPCMessageQueueMgrLocal::Entry entry;
        entry.fProcessID = inProcessID;
        entry.fQueueNumber = number;
        GPPIPCMessageQueueMgrLocal::WriteEntry(fTable, end, entry);
        // The end offset, kept at offset 8 of the table, is raised only after the entry is
        // complete. If writing the entry throws, the table still ends before it and no reader
        // meets a partial entry.
        fTable.SetCursor(8);
        fTable.WriteLong(end + cEntrySize);
        fRegistrations.Append(GPair<int32_t, int32_t>(inProcessID, number));
        return number;
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
        return 0;
    }
}

void GPPIPCMessageQueueMgr::Unregister(int32_t inProcessID, int32_t inQueueNumber)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
        // Offset 0 means that no entry matches; it cannot be a real one, since entries lie behind
        // the header.
        if (offset != 0) {
            int32_t end = GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
            GPPIPCMessageQueueMgrLocal::cLayout.RemoveEntry(fTable, offset, end);
        }
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
    // Also reached after a failure that was not thrown on, so the pair is forgotten although its
    // entry may remain. A failure that is thrown on skips this line and leaves the pair for the
    // destructor.
    fRegistrations.Remove(GPair<int32_t, int32_t>(inProcessID, inQueueNumber));
}

void GPPIPCMessageQueueMgr::Unregister(const int32_t& inProcessID)
{
    const int32_t processToRemove = inProcessID;  // the argument may live in a table changed below
    try {
        GSharedMemoryLocker lock(fTable);
        int32_t end = GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
        int32_t offset = cEntriesOffset;
        // The offset advances only past an entry that stays, and the end shrinks with each
        // removal. For entries of processes 7, 7 and 9 with 7 to remove, two removals and one step
        // finish the loop and leave 9.
        while (offset < end) {
            const GPPIPCMessageQueueMgrLocal::Entry entry = GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset);
            if (entry.fProcessID != processToRemove) {
                offset += cEntrySize;
                continue;
            }
            GPPIPCMessageQueueMgrLocal::cLayout.RemoveEntry(fTable, offset, end);
            fRegistrations.Remove(GPair<int32_t, int32_t>(entry.fProcessID, entry.fQueueNumber));
            // The moved entry is examined at the same place.
        }
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
}

bool GPPIPCMessageQueueMgr::IsRegistered(int32_t inProcessID)
{
    // Looks only in the table this object holds, not in those of other sessions as GetRegistered
    // does. False can also mean that the table could not be read.
    try {
        GSharedMemoryLocker lock(fTable);
        return GPPIPCMessageQueueMgrLocal::cLayout.HoldsProcess(fTable, inProcessID);
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
    return false;
}

void GPPIPCMessageQueueMgr::SetBusy(int32_t inProcessID, int32_t inQueueNumber, bool inBusy)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
        // An entry that has gone meanwhile is no error; the caller is not told that no flag was
        // changed.
        if (offset == 0)
            return;
        // Skips the process id and the queue number and writes the flag alone, leaving the rest of
        // the entry as it is.
        fTable.SetCursor(offset + 8);
        fTable.WriteLong(inBusy ? 1 : 0);
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
}

bool GPPIPCMessageQueueMgr::IsBusy(int32_t inProcessID, int32_t inQueueNumber)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
        if (offset == 0)
            return false;
        return GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset).fBusy != 0;
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
        return false;
    }
}

void GPPIPCMessageQueueMgr::GetSessionsToVisit(GTable<int32_t>& outSessions)
{
    // The global namespace is a table of its own session only where
    // sessions share it with services.
    GIPCProcessTable::GetSessionsToVisit(3007, outSessions);
}

bool GPPIPCMessageQueueMgr::GetMgrSharedMem(int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder)
{
    // The GetRegistered overloads call this for the sessions they visit. A failure that is not
    // thrown on becomes false here, so it does not break off their walk as an exception would.
    try {
        // The global table's other sessions all name the global block.
        const GBuffer path = fGlobal ? GetMemoryPath(true) : GSessionInfo::GetInstance()->GetMemoryPath(inSession);
        return GIPCProcessTable::OpenVisitedTable(inSession, fTable, path, GetTableID(fTableType),
                                                  GPPIPCMessageQueueMgrLocal::TableAccess(fGlobal), outHolder);
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
        return false;
    }
}

void GPPIPCMessageQueueMgr::GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations)
{
    // Emptied before the try, so after a swallowed failure the list holds nothing from an earlier
    // call, at most what this walk had added.
    outRegistrations.RemoveAll();
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        GPPIPCMessageQueueMgrLocal::cLayout.ListEntries(
            sessions, [this](int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outTable) {
                return GetMgrSharedMem(inSession, outTable);
            },
            outRegistrations);
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
}

void GPPIPCMessageQueueMgr::GetRegistered(int32_t inProcessID, int32_t& outSession, GTable<int32_t>& outQueueNumbers)
{
    // Unlike the other overload, this one does not reset its results first. When a failure before
    // FindProcess is swallowed, they keep the caller's values, so the caller should initialise
    // them.
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        GPPIPCMessageQueueMgrLocal::cLayout.FindProcess(
            sessions, [this](int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outTable) {
                return GetMgrSharedMem(inSession, outTable);
            },
            inProcessID, outSession, outQueueNumbers);
    } catch (const GException& inFailure) {
        GPPIPCAccess::RethrowIfToBeTold(inFailure);
    }
}
