#include "platform/GIPCMessageQueueMgr.h"

#include <ctime>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GRandom.h"
#include "platform/GSessionInfo.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SharedMemory.h"

namespace GIPCMessageQueueMgrLocal {

GBuffer TableMappingName(const GShMemID& inID)
{
    GBuffer name(GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
    name += inID.GetBuffer();
    return name;
}

// Removes the entry at inOffset: the last entry moves into the hole, so the
// entries keep without gaps, and the end (ioEnd, also stored in the table)
// moves back by one entry.
void RemoveEntry(GSharedMemory& ioTable, int32_t inOffset, int32_t& ioEnd)
{
    int32_t lastProcessID = 0;
    int32_t lastNumber = 0;
    ioTable.SetCursor(ioEnd - GIPCMessageQueueMgr::cEntrySize);
    ioTable.ReadLong(lastProcessID);
    ioTable.ReadLong(lastNumber);
    ioEnd -= GIPCMessageQueueMgr::cEntrySize;
    ioTable.SetCursor(8);
    ioTable.WriteLong(ioEnd);
    ioTable.SetCursor(inOffset);
    ioTable.WriteLong(lastProcessID);
    ioTable.WriteLong(lastNumber);
}

}  // namespace GIPCMessageQueueMgrLocal

GIPCMessageQueueMgr::GIPCMessageQueueMgr(ManagerType inType)
    : fCreated(false), fType(inType), fTable(GetMemoryPath(), GetTableID(inType), cTableSize, fCreated)
{
    GSharedMemoryLocker lock(fTable);
    fTable.SetCursor(0);
    if (fCreated) {
        fTable.WriteLong(cVersion);
        fTable.WriteLong(static_cast<int32_t>(clock()));
        fTable.WriteLong(cEntriesOffset);
    } else {
        int32_t version = 0;
        fTable.ReadLong(version);
        if (version != cVersion)
            throw GSimpleException(GMessageIDs::cUnknownIPCVersion);
    }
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

int32_t GIPCMessageQueueMgr::ReadEnd(GSharedMemory& ioTable)
{
    int32_t end = 0;
    ioTable.SetCursor(8);
    ioTable.ReadLong(end);
    if (end < cEntriesOffset || end > cEntriesOffset + cMaxEntries * cEntrySize
        || (end - cEntriesOffset) % cEntrySize != 0)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    return end;
}

int32_t GIPCMessageQueueMgr::FindUnusedRegistrationID()
{
    try {
        uint32_t state = 0;
        {
            GSharedMemoryLocker lock(fTable);
            int32_t seed = 0;
            fTable.SetCursor(4);
            fTable.ReadLong(seed);
            seed = static_cast<int32_t>(static_cast<uint32_t>(seed) + 1);
            fTable.SetCursor(4);
            fTable.WriteLong(seed);
            state = static_cast<uint32_t>(seed);
        }
        // Each read below takes the lock on its own: the table may change
        // meanwhile, and Register appends under a lock of its own. Queue
        // names hold the process id, so two processes that draw the same
        // number still get different queues.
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

int32_t GIPCMessageQueueMgr::Register(int32_t inProcessID)
{
    const int32_t number = FindUnusedRegistrationID();
    if (number == 0)
        return 0;  // no entry for a number no queue may carry
    try {
        GSharedMemoryLocker lock(fTable);
        const int32_t end = ReadEnd(fTable);
        // A full table fails here (40160) before anything is written.
        fTable.SetCursor(end);
        fTable.WriteLong(inProcessID);
        fTable.WriteLong(number);
        fRegistrations.Append(GPair<int32_t, int32_t>(inProcessID, number));
        try {
            fTable.SetCursor(8);
            fTable.WriteLong(end + cEntrySize);
        } catch (...) {
            fRegistrations.RemoveAt(fRegistrations.GetCount() - 1);
            throw;
        }
        return number;
    } catch (const GException&) {
        return 0;
    }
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
        int32_t end = ReadEnd(fTable);
        for (int32_t offset = cEntriesOffset; offset < end; offset += cEntrySize) {
            int32_t processID = 0;
            int32_t number = 0;
            fTable.SetCursor(offset);
            fTable.ReadLong(processID);
            fTable.ReadLong(number);
            if (processID != inProcessID || number != inRegistrationNumber)
                continue;
            GIPCMessageQueueMgrLocal::RemoveEntry(fTable, offset, end);
            break;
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
        int32_t end = ReadEnd(fTable);
        int32_t offset = cEntriesOffset;
        while (offset < end) {
            int32_t processID = 0;
            int32_t number = 0;
            fTable.SetCursor(offset);
            fTable.ReadLong(processID);
            fTable.ReadLong(number);
            if (processID != processToRemove) {
                offset += cEntrySize;
                continue;
            }
            GIPCMessageQueueMgrLocal::RemoveEntry(fTable, offset, end);
            ForgetRegistration(processID, number, true);
            // The moved entry is examined at the same place.
        }
    } catch (const GException&) {
    }
}

bool GIPCMessageQueueMgr::IsRegistered(int32_t inProcessID)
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

void GIPCMessageQueueMgr::GetSessionsToVisit(GTable<int32_t>& outSessionIDs)
{
    GSessionInfo::GetInstance()->GetSessionIDs(outSessionIDs);
    // The global namespace holds a table of its own only where sessions
    // share it with services (the 5.x versions).
    const int32_t osCode = PSystem::GetOSCode();
    if (PSystem::GetPlatformCode() == 2 && (osCode < 3003 || osCode > 3008)) {
        while (outSessionIDs.Remove(-1)) {
        }
    }
}

bool GIPCMessageQueueMgr::GetMgrSharedMem(int32_t inSessionID, GAutoPtr<GSharedMemory, GDeletePtr>& outHolder)
{
    GSessionInfo* info = GSessionInfo::GetInstance();
    if (inSessionID == info->GetCurrentSessionID()) {
        outHolder.Reset(&fTable, false);
        return true;
    }
    const GBuffer path = info->GetMemoryPath(inSessionID);
    const GShMemID& id = GetTableID(fType);
    if (!PWin32SharedMemory::Exists(path, GIPCMessageQueueMgrLocal::TableMappingName(id)))
        return false;
    outHolder.Reset(new GSharedMemory(path, id));
    return true;
}

void GIPCMessageQueueMgr::GetRegistered(GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& outRegistrations)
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
            table->SetCursor(cEntriesOffset);
            while (table->GetCursor() < end) {
                int32_t processID = 0;
                int32_t number = 0;
                table->ReadLong(processID);
                table->ReadLong(number);
                outRegistrations.Append(GPair<int32_t, GPair<int32_t, int32_t>>(
                    sessions[i], GPair<int32_t, int32_t>(processID, number)));
            }
        }
    } catch (const GException&) {
    }
}

void GIPCMessageQueueMgr::GetRegistered(int32_t inProcessID, int32_t& outSessionID, GTable<int32_t>& outNumbers)
{
    outNumbers.RemoveAll();
    try {
        GTable<int32_t> sessions;
        GetSessionsToVisit(sessions);
        for (int32_t i = 0; i < sessions.GetCount() && outNumbers.IsEmpty(); ++i) {
            GAutoPtr<GSharedMemory, GDeletePtr> table;
            if (!GetMgrSharedMem(sessions[i], table))
                continue;
            GSharedMemoryLocker lock(*table);
            const int32_t end = ReadEnd(*table);
            table->SetCursor(cEntriesOffset);
            while (table->GetCursor() < end) {
                int32_t processID = 0;
                int32_t number = 0;
                table->ReadLong(processID);
                table->ReadLong(number);
                if (processID != inProcessID)
                    continue;
                outNumbers.Append(number);
                outSessionID = sessions[i];
            }
        }
    } catch (const GException&) {
    }
}
