// GCallbackManager: a process-wide table from numbers to untyped pointers,
// for modules that hand each other callbacks by an agreed number. The
// pointers are not owned. The table is made by the first Put and gone after
// Clear. No lock: used from the host's user-interface thread.
#pragma once

#include <cstdint>

namespace GCallbackManager {

// Stores the pointer under the number, replacing an earlier one; makes the
// table when there is none.
void Put(int32_t inID, void* inPointer);
// The pointer stored under the number; null when there is none or no table.
void* Get(int32_t inID);
// Empties and frees the table: Get then returns null and the next Put makes
// a new table.
void Clear();

}  // namespace GCallbackManager
