#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"

#include "core/GException.h"
#include "platform/GIPCProcessTable.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PWin32SharedMemory.h"

namespace GPPIPCMessageQueueMgrLocal {

const char* const cTableSuffix = "_PP";

constexpr GIPCProcessTable cLayout(GPPIPCMessageQueueMgr::cEntrySize, GPPIPCMessageQueueMgr::cMaxEntries);
static_assert(GPPIPCMessageQueueMgr::cEntriesOffset == GIPCProcessTable::cEntriesOffset, "the shared layout");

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

}  // namespace GPPIPCMessageQueueMgrLocal

GPPIPCMessageQueueMgr::GPPIPCMessageQueueMgr(bool inGlobal, int32_t inTableType)
    : fGlobal(inGlobal),
      fInitialising(false),
      fTableType(inTableType),
      fTable(GetMemoryPath(inGlobal), GetTableID(inTableType), cTableSize, fInitialising)
{
    GIPCProcessTable::Start(fTable, fInitialising, cVersion);
    fInitialising = false;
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
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
        if (offset != 0) {
            int32_t end = GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
            GPPIPCMessageQueueMgrLocal::cLayout.RemoveEntry(fTable, offset, end);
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
        int32_t end = GPPIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
        int32_t offset = cEntriesOffset;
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
    } catch (const GException&) {
    }
}

bool GPPIPCMessageQueueMgr::IsRegistered(int32_t inProcessID)
{
    try {
        GSharedMemoryLocker lock(fTable);
        return GPPIPCMessageQueueMgrLocal::cLayout.HoldsProcess(fTable, inProcessID);
    } catch (const GException&) {
    }
    return false;
}

void GPPIPCMessageQueueMgr::SetBusy(int32_t inProcessID, int32_t inQueueNumber, bool inBusy)
{
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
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
        const int32_t offset = GPPIPCMessageQueueMgrLocal::cLayout.FindEntry(fTable, inProcessID, inQueueNumber);
        if (offset == 0)
            return false;
        return GPPIPCMessageQueueMgrLocal::ReadEntry(fTable, offset).fBusy != 0;
    } catch (const GException&) {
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
    try {
        GSessionInfo* info = GSessionInfo::GetInstance();
        if (inSession == info->GetCurrentSessionID()) {
            outHolder.Reset(&fTable, false);
            return true;
        }
        const GBuffer path = fGlobal ? GetMemoryPath(true) : info->GetMemoryPath(inSession);
        const GBuffer id = GetTableID(fTableType);
        if (!PWin32SharedMemory::Exists(path, GIPCProcessTable::MappingName(id)))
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
            GPPIPCMessageQueueMgrLocal::cLayout.AppendEntries(*table, sessions[i], outRegistrations);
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
            if (GPPIPCMessageQueueMgrLocal::cLayout.AppendNumbers(*table, inProcessID, outQueueNumbers)) {
                outSession = sessions[i];
                return;
            }
        }
    } catch (const GException&) {
    }
}
