#include "platform/GIPCMessageQueueMgr.h"

#include "core/GException.h"
#include "platform/GIPCProcessTable.h"
#include "platform/GSessionInfo.h"

namespace GIPCMessageQueueMgrLocal {

constexpr GIPCProcessTable cLayout(GIPCMessageQueueMgr::cEntrySize, GIPCMessageQueueMgr::cMaxEntries);
static_assert(GIPCMessageQueueMgr::cEntriesOffset == GIPCProcessTable::cEntriesOffset, "the shared layout");

}  // namespace GIPCMessageQueueMgrLocal

GIPCMessageQueueMgr::GIPCMessageQueueMgr(ManagerType inType)
    : fCreated(false),
      fType(inType),
      fTable(GetMemoryPath(), GetTableID(inType), cTableSize, fCreated, GSharedMemoryAccess(),
             GIPCProcessTable::NewHeader(cVersion))
{
    GIPCProcessTable::Start(fTable, fCreated, cVersion);
}

GIPCMessageQueueMgr::~GIPCMessageQueueMgr()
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

GBuffer GIPCMessageQueueMgr::GetMemoryPath()
{
    GSessionInfo* info = GSessionInfo::GetInstance();
    return info->GetMemoryPath(info->GetCurrentSessionID());
}

const GShMemID& GIPCMessageQueueMgr::GetTableID(ManagerType inType)
{
    return GShMemID::GetSpecialID(inType == cNormalManager ? GShMemID::cIDGIPC : GShMemID::cIDGIPCTest);
}

int32_t GIPCMessageQueueMgr::NewRegistrationNumber()
{
    return GIPCMessageQueueMgrLocal::cLayout.FindUnusedNumber(fTable);
}

bool GIPCMessageQueueMgr::Enter(int32_t inProcessID, int32_t inRegistrationNumber)
{
    if (inRegistrationNumber == 0)
        return false;  // no entry for a number no queue may carry
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t end = GIPCMessageQueueMgrLocal::cLayout.ReadEnd(fTable);
        // A full table fails here (40160) before anything is written.
        fTable.SetCursor(end);
        fTable.WriteLong(inProcessID);
        fTable.WriteLong(inRegistrationNumber);
        fRegistrations.Append(GPair<int32_t, int32_t>(inProcessID, inRegistrationNumber));
        try {
            fTable.SetCursor(8);
            fTable.WriteLong(end + cEntrySize);
        } catch (...) {
            fRegistrations.RemoveAt(fRegistrations.GetCount() - 1);
            throw;
        }
        return true;
    } catch (const GException&) {
        return false;
    }
}

int32_t GIPCMessageQueueMgr::Register(int32_t inProcessID)
{
    const int32_t number = NewRegistrationNumber();
    return Enter(inProcessID, number) ? number : 0;
}

void GIPCMessageQueueMgr::ForgetRegistration(int32_t inProcessID, int32_t inRegistrationNumber, bool inAll)
{
    const GPair<int32_t, int32_t> pair(inProcessID, inRegistrationNumber);
    while (fRegistrations.Remove(pair) && inAll) {
    }
}

void GIPCMessageQueueMgr::Unregister(int32_t inProcessID, int32_t inRegistrationNumber)
{
    try {
        GSharedMemoryLocker lock(fTable);
        namespace L = GIPCMessageQueueMgrLocal;
        const int32_t offset = L::cLayout.FindEntry(fTable, inProcessID, inRegistrationNumber);
        if (offset != 0) {
            int32_t end = L::cLayout.ReadEnd(fTable);
            L::cLayout.RemoveEntry(fTable, offset, end);
        }
    } catch (const GException&) {
    }
    ForgetRegistration(inProcessID, inRegistrationNumber, false);
}

void GIPCMessageQueueMgr::Unregister(const int32_t& inProcessID)
{
    const int32_t processToRemove = inProcessID;  // the argument may live in a table changed below
    try {
        GSharedMemoryLocker lock(fTable);
        namespace L = GIPCMessageQueueMgrLocal;
        int32_t end = L::cLayout.ReadEnd(fTable);
        int32_t offset = cEntriesOffset;
        while (offset < end) {
            const GPair<int32_t, int32_t> entry = GIPCProcessTable::ReadPair(fTable, offset);
            if (entry.fFirst != processToRemove) {
                offset += cEntrySize;
                continue;
            }
            L::cLayout.RemoveEntry(fTable, offset, end);
            ForgetRegistration(entry.fFirst, entry.fSecond, true);
            // The moved entry is examined at the same place.
        }
    } catch (const GException&) {
    }
}

bool GIPCMessageQueueMgr::IsRegistered(int32_t inProcessID)
{
    try {
        GSharedMemoryLocker lock(fTable);
        return GIPCMessageQueueMgrLocal::cLayout.HoldsProcess(fTable, inProcessID);
    } catch (const GException&) {
    }
    return false;
}

void GIPCMessageQueueMgr::GetSessionsToVisit(GTable<int32_t>& outSessionIDs)
{
    // The global namespace holds a table of its own only where sessions
    // share it with services (the 5.x versions).
    GIPCProcessTable::GetSessionsToVisit(3008, outSessionIDs);
}

bool GIPCMessageQueueMgr::GetMgrSharedMem(int32_t inSessionID, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder)
{
    return GIPCProcessTable::OpenVisitedTable(inSessionID, fTable, GSessionInfo::GetInstance()->GetMemoryPath(inSessionID),
                                              GetTableID(fType).GetBuffer(), GSharedMemoryAccess(), outHolder);
}

void GIPCMessageQueueMgr::GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations)
{
    outRegistrations.RemoveAll();
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        GIPCMessageQueueMgrLocal::cLayout.ListEntries(
            sessions, [this](int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outTable) {
                return GetMgrSharedMem(inSession, outTable);
            },
            outRegistrations);
    } catch (const GException&) {
    }
}

void GIPCMessageQueueMgr::GetRegistered(int32_t inProcessID, int32_t& outSessionID, GTable<int32_t>& outNumbers)
{
    outNumbers.RemoveAll();
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        GIPCMessageQueueMgrLocal::cLayout.FindProcess(
            sessions, [this](int32_t inSession, GAutoPtr<GSharedMemory, GDeletePtr>& outTable) {
                return GetMgrSharedMem(inSession, outTable);
            },
            inProcessID, outSessionID, outNumbers);
    } catch (const GException&) {
    }
}
