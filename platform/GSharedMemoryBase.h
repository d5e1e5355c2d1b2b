// GSharedMemoryBase: a block of shared memory, i.e. a named paging-file
// mapping paired with a named mutex of the same identifier, read and written
// at a cursor.
//
// - The mutex is "OrvShL" + identifier in the mutex namespace ("Global\"),
//   with no session part: the blocks of one identifier in all sessions share
//   it. The mapping is path + "OrvShD" + identifier, the path being the
//   session's namespace path (GSessionInfo::GetMemoryPath).
// - Lock scopes (GSharedMemoryLocker) nest on one block object: only the
//   first takes the kernel mutex and only the last releases it.
// - Data is read and written at the cursor as signed 32-bit little-endian
//   integers and as byte strings (a 32-bit length, then the bytes), without
//   padding or alignment. A failed integer or string operation leaves the
//   cursor where it was.
// - The payload size comes from the mapping's size header, which any process
//   with access can write: a header that does not fit the mapped view is
//   damage and gives GSimpleException 40163 (reading) or 40164 (writing);
//   nothing is ever read or written outside the view.
//
// A block object (with its lockers and cursor guards) is used by one thread
// at a time; the cursor belongs to the object, not to the shared memory.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GNonCopyable.h"
#include "core/GTable.h"
#include "platform/GIPMutexBase.h"
#include "platform/GSharedMemoryAccess.h"
#include "platform/win32/PWin32IPMutexImp.h"

class GSharedMemoryLocker;

template <class Imp>
class GSharedMemoryBase : public GNonCopyable {
public:
    // Opens the existing block: under its lock, the mapping inPath + "OrvShD"
    // + inID. GCustomException 2450 when no process holds the mapping (or
    // the caller may not open it, or it is meant to be the caller's own,
    // cCurrentUserOnly, and another user made it). inAccess gives how long
    // every lock of the block waits (40202 when the time runs out). A mutex
    // the call creates is open to every authenticated user (GSharedMemoryAccess).
    GSharedMemoryBase(const GBuffer& inPath, const GBuffer& inID,
                      const GSharedMemoryAccess& inAccess = GSharedMemoryAccess());
    // Opens the block, or creates it with a payload of inSize bytes;
    // outCreated tells which. GSimpleException 40168 when the block exists
    // with another size. The mapping, when made here, is open to whom
    // inAccess says; the mutex to every authenticated user. A block meant to
    // be the caller's own (cCurrentUserOnly) that another user made is
    // refused: GCustomException 2450, access denied. A block made
    // here starts with the 32-bit integers of inNewHeader (the rest is zero),
    // written under the same hold of the lock that creates it: every opener
    // opens under that lock, so none sees the block before its header is in.
    GSharedMemoryBase(const GBuffer& inPath, const GBuffer& inID, int32_t inSize, bool& outCreated,
                      const GSharedMemoryAccess& inAccess = GSharedMemoryAccess(),
                      const GTable<int32_t>& inNewHeader = GTable<int32_t>());
    // Under a lock scope unmaps and closes the mapping, then releases a lock
    // still held through this object and closes the mutex. Failures are
    // recorded, never thrown.
    ~GSharedMemoryBase();

    // The payload offset of the next read or write; set it before each
    // sequence of reads or writes.
    int32_t GetCursor() const { return fCursor; }
    void SetCursor(int32_t inCursor) { fCursor = inCursor; }

    // The payload size, under the lock. 40163 when the size header is damaged.
    int32_t GetLength() const;

    // Up to inCount bytes between the payload at the cursor and memory, under
    // the lock; the cursor advances by the count moved, which is returned. A
    // cursor below 0 or at the end, or a count of 0 or less, moves nothing.
    int32_t Read(void* outDestination, int32_t inCount);
    int32_t Write(const void* inSource, int32_t inCount);

    // One 32-bit integer at the cursor. 40161 (read) or 40160 (write) when
    // fewer than 4 bytes are left; 40163 or 40164 when they cannot be moved.
    void ReadLong(int32_t& outValue);
    void WriteLong(int32_t inValue);

    // A byte string at the cursor: its 32-bit length, then the bytes.
    // Reading: 40161 when the length is more than what is left, 40163 when a
    // negative length is stored or the bytes cannot be read. Writing: 40160
    // when the length word and the bytes do not both fit (nothing is then
    // written), 40164 when they cannot be written.
    void ReadBuffer(GBuffer& outBuffer);
    void WriteBuffer(const GBuffer& inBuffer);

    // How many lock scopes of this object are open (0: the mutex is not held
    // through it).
    int32_t GetLockCount() const { return fLockCount; }

private:
    friend class GSharedMemoryLocker;

    // The payload size under the lock; inDamageID when the header is damaged.
    int32_t GetCheckedLength(int32_t inDamageID) const;

    int32_t fCursor;
    int32_t fLockWaitSeconds;                       // below 0: no limit
    mutable int32_t fLockCount;                     // changed by lockers of a const block
    mutable GIPMutexBase<PWin32IPMutexImp> fMutex;  // "OrvShL" + identifier
    GAutoPtr<Imp, GDeletePtr> fMapping;
};
