#include "HandleTable.h"

#include <mutex>
#include <vector>

#include "CallBoundary.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"
#include "shim/winsync.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace HandleTableLocal {

struct Table {
    std::mutex Lock;
    std::vector<std::shared_ptr<KernelObject>> Slots;  // slot i is handle (i + 1) * 4
    std::vector<size_t> FreeSlots;
};

Table& TheTable()
{
    static Table* table = new Table;  // never destroyed: handles may be closed during exit
    return *table;
}

bool SlotOf(HANDLE inHandle, size_t& outSlot)
{
    const auto value = reinterpret_cast<uintptr_t>(inHandle);
    if (value == 0 || value % 4 != 0 || value > (uintptr_t(1) << 40))
        return false;
    outSlot = value / 4 - 1;
    return true;
}

}  // namespace HandleTableLocal

HANDLE AddHandle(std::shared_ptr<KernelObject> inObject)
{
    HandleTableLocal::Table& table = HandleTableLocal::TheTable();
    std::lock_guard<std::mutex> guard(table.Lock);
    size_t slot;
    if (!table.FreeSlots.empty()) {
        slot = table.FreeSlots.back();
        table.FreeSlots.pop_back();
        table.Slots[slot] = std::move(inObject);
    } else {
        // Room for every slot to be free again, so that closing a handle
        // never allocates (it runs in destructors, which cannot throw).
        table.FreeSlots.reserve(table.Slots.size() + 1);
        slot = table.Slots.size();
        table.Slots.push_back(std::move(inObject));
    }
    return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE inHandle)
{
    HandleTableLocal::Table& table = HandleTableLocal::TheTable();
    size_t slot;
    std::lock_guard<std::mutex> guard(table.Lock);
    if (!HandleTableLocal::SlotOf(inHandle, slot) || slot >= table.Slots.size() || !table.Slots[slot])
        return nullptr;
    return table.Slots[slot];
}

bool RemoveHandle(HANDLE inHandle)
{
    HandleTableLocal::Table& table = HandleTableLocal::TheTable();
    size_t slot;
    std::shared_ptr<KernelObject> object;  // released outside the lock
    {
        std::lock_guard<std::mutex> guard(table.Lock);
        if (!HandleTableLocal::SlotOf(inHandle, slot) || slot >= table.Slots.size() || !table.Slots[slot])
            return false;
        object.swap(table.Slots[slot]);
        table.FreeSlots.push_back(slot);  // within the capacity AddHandle reserved
    }
    return true;
}

size_t OpenHandleCount()
{
    HandleTableLocal::Table& table = HandleTableLocal::TheTable();
    std::lock_guard<std::mutex> guard(table.Lock);
    return table.Slots.size() - table.FreeSlots.size();
}

}  // namespace Win32Shim

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    // The pseudo-handles of the current process (-1) and thread (-2) are not
    // in the table; closing them does nothing and succeeds, as on Windows.
    const auto value = reinterpret_cast<LONG_PTR>(hObject);
    if (value == -1 || value == -2)
        return TRUE;
    if (!Win32Shim::RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, LPHANDLE lpTargetHandle, DWORD,
                            BOOL, DWORD dwOptions)
{
    auto object = Win32Shim::FindHandle(hSourceHandle);
    if (!object || !lpTargetHandle) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const HANDLE copy = Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] { return Win32Shim::AddHandle(object); });
    if (!copy)
        return FALSE;
    *lpTargetHandle = copy;
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        Win32Shim::RemoveHandle(hSourceHandle);
    return TRUE;
}
