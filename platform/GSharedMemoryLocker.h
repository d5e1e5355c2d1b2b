// The scope objects of a shared-memory block: GSharedMemoryLocker holds the
// block's lock, GShMemCursorGuard puts the block's cursor back unless
// released.
#pragma once

#include <cstdint>

#include "platform/GSharedMemoryBase.h"
#include "platform/win32/PWin32SharedMemory.h"

class GSharedMemoryLocker {
public:
    // The first open scope of the block takes the kernel mutex (and sets its
    // held flag); nested scopes only count. A block whose lock waits a
    // limited time throws 40202 (a GMutexTimeOutException, which tells
    // whether another user made the mutex) when another holder keeps the
    // mutex longer; nothing is then held. The block may be const: its
    // count and mutex change all the same.
    explicit GSharedMemoryLocker(const GSharedMemoryBase<PWin32SharedMemory>& inBlock);
    // The last open scope releases the mutex and clears its held flag; a
    // failing release is recorded, never thrown.
    ~GSharedMemoryLocker();

    GSharedMemoryLocker(const GSharedMemoryLocker&) = delete;
    GSharedMemoryLocker& operator=(const GSharedMemoryLocker&) = delete;

private:
    const GSharedMemoryBase<PWin32SharedMemory>* fBlock;
};

class GShMemCursorGuard {
public:
    // Saves the block's cursor.
    explicit GShMemCursorGuard(GSharedMemoryBase<PWin32SharedMemory>& inBlock);
    // Puts the saved cursor back unless released.
    ~GShMemCursorGuard();

    GShMemCursorGuard(const GShMemCursorGuard&) = delete;
    GShMemCursorGuard& operator=(const GShMemCursorGuard&) = delete;

    // Keeps the cursor where it is when the guard ends.
    void Release() { fActive = false; }

private:
    GSharedMemoryBase<PWin32SharedMemory>* fBlock;
    int32_t fSavedCursor;
    bool fActive;
};
