// GSharedMemoryAccess: who may open a shared-memory block's mapping and how
// long a lock of the block waits for another holder.
//
// The framework's blocks are open to every authenticated user and wait
// without limit: their peers may run as other users or as services. A block
// that carries one user's data between that user's own processes has its
// mapping made for the user and the local system account only, one found
// under its name that another user made is refused (its name is open to
// whoever comes first), and a peer that keeps its lock too long must not
// freeze the caller: its lock waits a bounded time and fails with
// GSimpleException 40202 ("Could not lock the mutex").
//
// The block's mutex is open to every authenticated user whatever the
// access: its name has no session part, so the blocks of one identifier in
// every session (each user's own session table, say) share it, and one user
// making it must not lock every other user out of theirs. It guards the
// data without holding any.
#pragma once

#include <cstdint>

struct GSharedMemoryAccess {
    enum Sharing {
        cAuthenticatedUsers = 0,  // the local system account and every authenticated user
        cCurrentUserOnly = 1      // the local system account and the calling user (the mapping)
    };
    enum { cWithoutLimit = -1 };

    Sharing fSharing = cAuthenticatedUsers;
    // How long the block's lock waits, in seconds; cWithoutLimit (any
    // negative value) waits until the lock is free.
    int32_t fLockWaitSeconds = cWithoutLimit;

    GSharedMemoryAccess() = default;
    constexpr GSharedMemoryAccess(Sharing inSharing, int32_t inLockWaitSeconds)
        : fSharing(inSharing), fLockWaitSeconds(inLockWaitSeconds)
    {
    }
};
