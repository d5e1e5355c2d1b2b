// What the receivers of the framework's messaging (GIPCReceiver) and of the
// printer-processor link (GPPIPCReceiver) share when they end.
#pragma once

#include <cstdint>

#include "core/GException.h"
#include "core/GTable.h"
#include "platform/win32/PWin32KernelObjectSupport.h"

namespace GIPCReceiverSupport {

// Unregisters the receiver from its manager for each of its ids, the last
// first, as a receiver's destructor must: inGetManager gives the manager
// anew for each id, and once it gives null (the manager is gone) nothing is
// left to unregister. A failure is recorded, never thrown.
template <class Receiver, class GetManager>
void UnregisterAll(Receiver* inReceiver, const GTable<int32_t>& inMessageIDs, GetManager inGetManager) noexcept
{
    for (int32_t i = inMessageIDs.GetCount() - 1; i >= 0; --i) {
        auto* manager = inGetManager();
        if (!manager)
            break;
        try {
            manager->Unregister(inMessageIDs[i], inReceiver);
        } catch (const GException& inFailure) {
            PWin32KernelObjectSupport::RecordFailure(inFailure);
        } catch (...) {
        }
    }
}

}  // namespace GIPCReceiverSupport
