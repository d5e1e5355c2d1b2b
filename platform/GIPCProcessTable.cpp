#include "platform/GIPCProcessTable.h"

#include <ctime>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GRandom.h"
#include "platform/GIPCBlockVersion.h"
#include "platform/GSessionInfo.h"
#include "platform/GShMemID.h"
#include "platform/GSharedMemoryLocker.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SharedMemory.h"

namespace GIPCProcessTableLocal {

// The longest entry RemoveEntry moves, in integers.
constexpr int32_t cMaxEntryIntegers = 8;

}  // namespace GIPCProcessTableLocal

GTable<int32_t> GIPCProcessTable::NewHeader(int32_t inVersion)
{
    GTable<int32_t> header;
    header.Append(inVersion);
    header.Append(static_cast<int32_t>(clock()));
    header.Append(cEntriesOffset);
    return header;
}

void GIPCProcessTable::Start(GSharedMemory& ioTable, bool inCreated, int32_t inVersion)
{
    if (!inCreated)
        GIPCBlockVersion::AwaitMaker(ioTable, inVersion);
}

void GIPCProcessTable::CheckVersion(GSharedMemory& ioTable, int32_t inVersion)
{
    GIPCBlockVersion::Check(ioTable, inVersion);
}

int32_t GIPCProcessTable::ReadEnd(GSharedMemory& ioTable) const
{
    int32_t end = 0;
    ioTable.SetCursor(cEndOffset);
    ioTable.ReadLong(end);
    if (end < cEntriesOffset || end > cEntriesOffset + fMaxEntries * fEntrySize
        || (end - cEntriesOffset) % fEntrySize != 0)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    return end;
}

int32_t GIPCProcessTable::FindUnusedNumber(GSharedMemory& ioTable) const
{
    try {
        uint32_t state = 0;
        {
            GSharedMemoryLocker lock(ioTable);
            int32_t counter = 0;
            ioTable.SetCursor(cCounterOffset);
            ioTable.ReadLong(counter);
            counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1);
            ioTable.SetCursor(cCounterOffset);
            ioTable.WriteLong(counter);
            state = static_cast<uint32_t>(counter);
        }
        // Each read below takes the lock on its own: the table may change
        // meanwhile, and entries are appended under a lock of their own.
        // Queue names hold the process id, so two processes that draw the
        // same number still get different queues.
        const int32_t end = ReadEnd(ioTable);
        for (;;) {
            const int32_t number = static_cast<int32_t>(GRandom::rand_r(&state));
            if (number == 0)
                continue;
            bool used = false;
            for (int32_t offset = cEntriesOffset; offset < end && !used; offset += fEntrySize) {
                int32_t held = 0;
                ioTable.SetCursor(offset + 4);
                ioTable.ReadLong(held);
                used = held == number;
            }
            if (!used)
                return number;
        }
    } catch (const GException&) {
        return 0;
    }
}

GPair<int32_t, int32_t> GIPCProcessTable::ReadPair(GSharedMemory& ioTable, int32_t inOffset)
{
    GPair<int32_t, int32_t> pair(0, 0);
    ioTable.SetCursor(inOffset);
    ioTable.ReadLong(pair.fFirst);
    ioTable.ReadLong(pair.fSecond);
    return pair;
}

int32_t GIPCProcessTable::FindEntry(GSharedMemory& ioTable, int32_t inProcessID, int32_t inNumber) const
{
    const int32_t end = ReadEnd(ioTable);
    const GPair<int32_t, int32_t> wanted(inProcessID, inNumber);
    for (int32_t offset = cEntriesOffset; offset < end; offset += fEntrySize) {
        if (ReadPair(ioTable, offset) == wanted)
            return offset;
    }
    return 0;
}

bool GIPCProcessTable::HoldsProcess(GSharedMemory& ioTable, int32_t inProcessID) const
{
    const int32_t end = ReadEnd(ioTable);
    for (int32_t offset = cEntriesOffset; offset < end; offset += fEntrySize) {
        int32_t processID = 0;
        ioTable.SetCursor(offset);
        ioTable.ReadLong(processID);
        if (processID == inProcessID)
            return true;
    }
    return false;
}

void GIPCProcessTable::RemoveEntry(GSharedMemory& ioTable, int32_t inOffset, int32_t& ioEnd) const
{
    namespace L = GIPCProcessTableLocal;
    int32_t last[L::cMaxEntryIntegers] = {};
    const int32_t count = fEntrySize / 4;
    ioTable.SetCursor(ioEnd - fEntrySize);
    for (int32_t i = 0; i < count && i < L::cMaxEntryIntegers; ++i)
        ioTable.ReadLong(last[i]);
    ioEnd -= fEntrySize;
    ioTable.SetCursor(cEndOffset);
    ioTable.WriteLong(ioEnd);
    if (inOffset >= ioEnd)
        return;  // the last entry itself went
    ioTable.SetCursor(inOffset);
    for (int32_t i = 0; i < count && i < L::cMaxEntryIntegers; ++i)
        ioTable.WriteLong(last[i]);
}

void GIPCProcessTable::AppendEntries(GSharedMemory& ioTable, int32_t inSessionID,
                                     GTable<GPair<int32_t, GPair<int32_t, int32_t>>>& ioEntries) const
{
    GSharedMemoryLocker lock(ioTable);
    const int32_t end = ReadEnd(ioTable);
    for (int32_t offset = cEntriesOffset; offset < end; offset += fEntrySize)
        ioEntries.Append(GPair<int32_t, GPair<int32_t, int32_t>>(inSessionID, ReadPair(ioTable, offset)));
}

bool GIPCProcessTable::AppendNumbers(GSharedMemory& ioTable, int32_t inProcessID, GTable<int32_t>& ioNumbers) const
{
    GSharedMemoryLocker lock(ioTable);
    const int32_t end = ReadEnd(ioTable);
    bool found = false;
    for (int32_t offset = cEntriesOffset; offset < end; offset += fEntrySize) {
        const GPair<int32_t, int32_t> entry = ReadPair(ioTable, offset);
        if (entry.fFirst != inProcessID)
            continue;
        ioNumbers.Append(entry.fSecond);
        found = true;
    }
    return found;
}

bool GIPCProcessTable::OpenVisitedTable(int32_t inSession, GSharedMemory& ioOwnTable, const GBuffer& inOtherPath,
                                        const GBuffer& inID, const GSharedMemoryAccess& inAccess,
                                        GAutoPtr<GSharedMemory, GDeletePtr>& outHolder)
{
    if (inSession == GSessionInfo::GetInstance()->GetCurrentSessionID()) {
        outHolder.Reset(&ioOwnTable, false);
        return true;
    }
    if (!PWin32SharedMemory::Exists(inOtherPath, MappingName(inID)))
        return false;
    outHolder.Reset(new GSharedMemory(inOtherPath, inID, inAccess));
    return true;
}

GBuffer GIPCProcessTable::MappingName(const GBuffer& inID)
{
    GBuffer name(GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
    name += inID;
    return name;
}

void GIPCProcessTable::GetSessionsToVisit(int32_t inLastSharedOSCode, GTable<int32_t>& outSessionIDs)
{
    GSessionInfo::GetInstance()->GetSessionIDs(outSessionIDs);
    const int32_t osCode = PSystem::GetOSCode();
    if (PSystem::GetPlatformCode() == 2 && (osCode < 3003 || osCode > inLastSharedOSCode)) {
        while (outSessionIDs.Remove(-1)) {
        }
    }
}
