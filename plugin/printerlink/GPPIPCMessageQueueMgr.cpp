#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"

#include <ctime>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GRandom.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SharedMemory.h"

namespace GPPIPCMessageQueueMgrLocal {

const char* const cTableSuffix = "_PP";

GBuffer TableMappingName(const GBuffer& inID)
{
    GBuffer name(GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
    name += inID;
    return name;
}

struct Entry {
    int32_t fProcessID = 0;
    int32_t fQueueNumber = 0;
    int32_t fBusy = 0;
};

Entry ReadEntry(GSharedMemory& ioTable, int32_t inOffset)
{
    Entry entry;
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

// Removes the entry at inOffset: the last entry moves into the hole, so the
// entries keep without gaps, and the end (ioEnd, also stored in the table)
// moves back by one entry.
void RemoveEntry(GSharedMemory& ioTable, int32_t inOffset, int32_t& ioEnd)
{
    const Entry last = ReadEntry(ioTable, ioEnd - GPPIPCMessageQueueMgr::cEntrySize);
    ioEnd -= GPPIPCMessageQueueMgr::cEntrySize;
    ioTable.SetCursor(8);
    ioTable.WriteLong(ioEnd);
    if (inOffset < ioEnd)
        WriteEntry(ioTable, inOffset, last);
}

}  // namespace GPPIPCMessageQueueMgrLocal

GPPIPCMessageQueueMgr::GPPIPCMessageQueueMgr(bool inGlobal, int32_t inTableType)
    : fGlobal(inGlobal),
      fInitialising(false),
      fTableType(inTableType),
      fTable(GetMemoryPath(inGlobal), GetTableID(inTableType), cTableSize, fInitialising)
{
    GSharedMemoryLocker lock(fTable);
    fTable.SetCursor(0);
    if (fInitialising) {
        fTable.WriteLong(cVersion);
        fTable.WriteLong(static_cast<int32_t>(clock()));
        fTable.WriteLong(cEntriesOffset);
        fInitialising = false;
    } else {
        int32_t version = 0;
        fTable.ReadLong(version);
        if (version != cVersion)
            throw GSimpleException(GMessageIDs::cUnknownIPCVersion);
    }
}

GPPIPCMessageQueueMgr::~GPPIPCMessageQueueMgr()
{
    // Unregister drops its own failures and forgets the pair in any case.
    while (!fRegistrations.IsEmpty()) {
        const GPair<int32_t, int32_t> last = fRegistrations[fRegistrations.GetCount() - 1];
        const int32_t count = fRegistrations.GetCount();
        Unregister(last.fFirst, last.fSecond);
        if (fRegistrations.GetCount() == count)
            fRegistrations.RemoveAt(count - 1);
    }
}

GBuffer GPPIPCMessageQueueMgr::GetTableID(int32_t inTableType)
{
    GShMemID id = GShMemID::GetSpecialID(inTableType == cNormalTable ? GShMemID::cIDGIPC : GShMemID::cIDGIPCTest);
    id += GShMemID(GPPIPCMessageQueueMgrLocal::cTableSuffix);
    return id.GetBuffer();
}

GBuffer GPPIPCMessageQueueMgr::GetMemoryPath(bool inGlobal)
{
    GSessionInfo* info = GSessionInfo::GetInstance();
    return info->GetMemoryPath(inGlobal ? -1 : info->GetCurrentSessionID());
}

GBuffer GPPIPCMessageQueueMgr::GetFullName(bool inGlobal, int32_t inTableType)
{
    GBuffer name = GetMemoryPath(inGlobal);
    name += GetTableID(inTableType);
    return name;
}

int32_t GPPIPCMessageQueueMgr::ReadEnd(GSharedMemory& ioTable)
{
    int32_t end = 0;
    ioTable.SetCursor(8);
    ioTable.ReadLong(end);
    if (end < cEntriesOffset || end > cEntriesOffset + cMaxEntries * cEntrySize
        || (end - cEntriesOffset) % cEntrySize != 0)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    return end;
}

int32_t GPPIPCMessageQueueMgr::FindEntry(int32_t inProcessID, int32_t inQueueNumber)
{
    const int32_t end = ReadEnd(fTable);
    for (int32_t offset = cEntriesOffset; offset < end; offset += cEntrySize) {
        const GPPIPCMessageQueueMgrLocal::Entry entry = GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset);
        if (entry.fProcessID == inProcessID && entry.fQueueNumber == inQueueNumber)
            return offset;
    }
    return 0;
}

int32_t GPPIPCMessageQueueMgr::FindUnusedRegistrationID()
{
    try {
        uint32_t state = 0;
        {
            GSharedMemoryLocker lock(fTable);
            int32_t counter = 0;
            fTable.SetCursor(4);
            fTable.ReadLong(counter);
            counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1);
            fTable.SetCursor(4);
            fTable.WriteLong(counter);
            state = static_cast<uint32_t>(counter);
        }
        // Each read below takes the lock on its own; Register appends under
        // a lock of its own. Queue names hold the process id, so two
        // processes that draw the same number still get different queues.
        const int32_t end = ReadEnd(fTable);
        for (;;) {
            const int32_t number = static_cast<int32_t>(GRandom::rand_r(&state));
            if (number == 0)
                continue;
            bool used = false;
            for (int32_t offset = cEntriesOffset; offset < end && !used; offset += cEntrySize) {
                int32_t held = 0;
                fTable.SetCursor(offset + 4);
                fTable.ReadLong(held);
                used = held == number;
            }
            if (!used)
                return number;
        }
    } catch (const GException&) {
        return 0;
    }
}

int32_t GPPIPCMessageQueueMgr::Register(int32_t inProcessID)
{
    const int32_t number = FindUnusedRegistrationID();
    if (number == 0)
        return 0;
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t end = ReadEnd(fTable);
        if (end >= cEntriesOffset + cMaxEntries * cEntrySize)
            return 0;  // full: nothing written
        GPPIPCMessageQueueMgrLocal::Entry entry;
        entry.fProcessID = inProcessID;
        entry.fQueueNumber = number;
        GPPIPCMessageQueueMgrLocal::WriteEntry(fTable, end, entry);
        fTable.SetCursor(8);
        fTable.WriteLong(end + cEntrySize);
        fRegistrations.Append(GPair<int32_t, int32_t>(inProcessID, number));
        return number;
    } catch (const GException&) {
        return 0;
    }
}

void GPPIPCMessageQueueMgr::Unregister(int32_t inProcessID, int32_t inQueueNumber)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = FindEntry(inProcessID, inQueueNumber);
        if (offset != 0) {
            int32_t end = ReadEnd(fTable);
            GPPIPCMessageQueueMgrLocal::RemoveEntry(fTable, offset, end);
        }
    } catch (const GException&) {
    }
    fRegistrations.Remove(GPair<int32_t, int32_t>(inProcessID, inQueueNumber));
}

void GPPIPCMessageQueueMgr::Unregister(const int32_t& inProcessID)
{
    const int32_t processToRemove = inProcessID;  // the argument may live in a table changed below
    try {
        GSharedMemoryLocker lock(fTable);
        int32_t end = ReadEnd(fTable);
        int32_t offset = cEntriesOffset;
        while (offset < end) {
            const GPPIPCMessageQueueMgrLocal::Entry entry = GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset);
            if (entry.fProcessID != processToRemove) {
                offset += cEntrySize;
                continue;
            }
            GPPIPCMessageQueueMgrLocal::RemoveEntry(fTable, offset, end);
            fRegistrations.Remove(GPair<int32_t, int32_t>(entry.fProcessID, entry.fQueueNumber));
            // The moved entry is examined at the same place.
        }
    } catch (const GException&) {
    }
}

bool GPPIPCMessageQueueMgr::IsRegistered(int32_t inProcessID)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t end = ReadEnd(fTable);
        for (int32_t offset = cEntriesOffset; offset < end; offset += cEntrySize) {
            int32_t processID = 0;
            fTable.SetCursor(offset);
            fTable.ReadLong(processID);
            if (processID == inProcessID)
                return true;
        }
    } catch (const GException&) {
    }
    return false;
}

void GPPIPCMessageQueueMgr::SetBusy(int32_t inProcessID, int32_t inQueueNumber, bool inBusy)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = FindEntry(inProcessID, inQueueNumber);
        if (offset == 0)
            return;
        fTable.SetCursor(offset + 8);
        fTable.WriteLong(inBusy ? 1 : 0);
    } catch (const GException&) {
    }
}

bool GPPIPCMessageQueueMgr::IsBusy(int32_t inProcessID, int32_t inQueueNumber)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = FindEntry(inProcessID, inQueueNumber);
        if (offset == 0)
            return false;
        return GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset).fBusy != 0;
    } catch (const GException&) {
        return false;
    }
}

void GPPIPCMessageQueueMgr::GetSessionsToVisit(GTable<int32_t>& outSessions)
{
    GSessionInfo::GetInstance()->GetSessionIDs(outSessions);
    // The global namespace is a table of its own session only where
    // sessions share it with services.
    const int32_t osCode = PSystem::GetOSCode();
    if (PSystem::GetPlatformCode() == 2 && (osCode < 3003 || osCode > 3007)) {
        while (outSessions.Remove(-1)) {
        }
    }
}

bool GPPIPCMessageQueueMgr::GetMgrSharedMem(int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder)
{
    try {
        GSessionInfo* info = GSessionInfo::GetInstance();
        if (inSession == info->GetCurrentSessionID()) {
            outHolder.Reset(&fTable, false);
            return true;
        }
        const GBuffer path = fGlobal ? GetMemoryPath(true) : info->GetMemoryPath(inSession);
        const GBuffer id = GetTableID(fTableType);
        if (!PWin32SharedMemory::Exists(path, GPPIPCMessageQueueMgrLocal::TableMappingName(id)))
            return false;
        outHolder.Reset(new GSharedMemory(path, id));
        return true;
    } catch (const GException&) {
        return false;
    }
}

void GPPIPCMessageQueueMgr::GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations)
{
    outRegistrations.RemoveAll();
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        for (int32_t i = 0; i < sessions.GetCount(); ++i) {
            GAutoPtr<GSharedMemory, GDeletePtr> table;
            if (!GetMgrSharedMem(sessions[i], table))
                continue;
            GSharedMemoryLocker lock(*table);
            const int32_t end = ReadEnd(*table);
            for (int32_t offset = cEntriesOffset; offset < end; offset += cEntrySize) {
                const GPPIPCMessageQueueMgrLocal::Entry entry = GPPIPCMessageQueueMgrLocal::ReadEntry(*table, offset);
                outRegistrations.Append(GPair<int32_t, GPair<int32_t, int32_t>>(
                    sessions[i], GPair<int32_t, int32_t>(entry.fProcessID, entry.fQueueNumber)));
            }
        }
    } catch (const GException&) {
    }
}

void GPPIPCMessageQueueMgr::GetRegistered(int32_t inProcessID, int32_t& outSession, GTable<int32_t>& outQueueNumbers)
{
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        for (int32_t i = 0; i < sessions.GetCount(); ++i) {
            GAutoPtr<GSharedMemory, GDeletePtr> table;
            if (!GetMgrSharedMem(sessions[i], table))
                continue;
            GSharedMemoryLocker lock(*table);
            const int32_t end = ReadEnd(*table);
            bool found = false;
            for (int32_t offset = cEntriesOffset; offset < end; offset += cEntrySize) {
                const GPPIPCMessageQueueMgrLocal::Entry entry = GPPIPCMessageQueueMgrLocal::ReadEntry(*table, offset);
                if (entry.fProcessID != inProcessID)
                    continue;
                outQueueNumbers.Append(entry.fQueueNumber);
                found = true;
            }
            if (found) {
                outSession = sessions[i];
                return;
            }
        }
    } catch (const GException&) {
    }
}
