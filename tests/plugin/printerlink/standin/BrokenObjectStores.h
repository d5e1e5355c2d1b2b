// The ways the tests break the store of the machine's kernel objects under
// the printer-processor link (a child's own, OwnObjectStore), and
// the system's reason the user reads for each.
#pragma once

#include "tests/support/OwnObjectStore.h"

namespace StandInSupport {

struct BrokenObjectStore {
    const char* Name;
    bool ReadOnly;       // else full
    const char* Reason;  // the system's text
};

inline const BrokenObjectStore cBrokenObjectStores[] = {
    {"Full", false, "The paging file is too small for this operation to complete."},
    {"ReadOnly", true, "The media is write protected."},
};

// Breaks the store as the row says; false when it could not.
inline bool Break(GTestSupport::OwnObjectStore& ioStore, const BrokenObjectStore& inRow)
{
    return inRow.ReadOnly ? ioStore.SetReadOnly(true) : ioStore.TakeRoom();
}

}  // namespace StandInSupport
