// GPPIPCAccess: how the printer-processor link shares its tables and queues,
// and which of its failures the user hears of.
//
// The link carries the calling user's print jobs to that user's own printer
// processors, so its queues and the session's process table are open to the
// user and the local system account only, and one that another user made
// under their name is refused (access denied): no other user reads or
// injects a job. What every session shares by name is open to every authenticated
// user: the global process table (a printer processor of another session, or
// running as a service, enters itself there) and the blocks' mutexes
// (GSharedMemoryAccess). A peer that keeps a table or queue locked longer
// than cLockWaitSeconds is treated as stuck: the lock fails (40202) instead of
// freezing the host, and the operations that otherwise swallow their failures
// let that one pass. A job already in a receiver's queue is the exception:
// whether the receiver took it is waited for longer (cTakeBackSeconds), since
// a lock's time-out says nothing about the job.
#pragma once

#include <cstdint>

#include "platform/GSharedMemoryAccess.h"

class GException;

namespace GPPIPCAccess {

constexpr int32_t cLockWaitSeconds = 3;
// How long a sender waits, in all, for the lock of a queue that still holds
// its job while the receiving process lives, to learn whether the job was
// taken (taking it back when it was not).
constexpr int32_t cTakeBackSeconds = 60;

// The waits of the link in force, in seconds: cLockWaitSeconds and
// cTakeBackSeconds unless a test set others.
struct Waits {
    int32_t fLockSeconds;
    int32_t fTakeBackSeconds;
};
Waits GetWaits();
// For tests: other waits for this process (at least 1 s each), so that a
// suite's stalled peers need not stall for the real limits. Blocks opened
// before keep the lock wait they were opened with.
void SetWaits(const Waits& inWaits);

// The queues and the session's table.
GSharedMemoryAccess BlockAccess();
// The global table.
GSharedMemoryAccess SharedBlockAccess();

// The link's own messages (registered by GPPLayer).
enum {
    cPrinterProcessorBusy = 30050010,  // a lock of the link stayed taken: a stuck peer, or another user's program
    cOtherLinkVersion = 30050011,      // a table or queue of another version or size
    cActorNameEmpty = 30050012,        // an actor registered without a name
    cActorNameLineBreak = 30050013,    // an actor name the registry's text cannot keep (%1: the name)
    cAnotherUsersObject = 30050014,    // a table or lock of the link refused: another user holds it
    cJobFateUnknown = 30050015,        // a job's queue stayed locked: it may have reached the receiver
    cHeldByAnotherUser = 30050016,     // another user keeps a file of the link (%1: the system's text naming it)
    cLinkLockOfAnotherUser = 30050017,  // a lock of the link that another user made stayed taken
    cHeldByOwnProgram = 30050018        // a program of the user's own keeps the link (%1: the system's text naming it)
};

// Whether the failure is a lock of the link that timed out.
bool IsBusy(const GException& inFailure);
// Called in a catch block of an operation of the link that otherwise drops
// its failures: rethrows the exception being handled when the user must
// hear of it, a lock that timed out or that another program keeps
// (IsHeldByAnotherUser, IsHeldByOwnProgram), or memory that ran out in this
// process (IsOutOfMemory): none says anything about the peer.
void RethrowIfToBeTold(const GException& inFailure);
// Whether the failure is a table, queue or lock of the link that another
// user of the computer keeps from this process until that user's programs
// let go (the lock of the system's named objects held past the link's lock
// wait, a file of the link locked against its users, a damaged object of
// that user's or a second one under a name). It is told as
// cHeldByAnotherUser with the system's text, which names the file.
bool IsHeldByAnotherUser(const GException& inFailure);
// Whether the failure is a table, queue or lock of the link that a program
// of the user's own keeps from this process: one that keeps the lock of the
// system's named objects, or one of an earlier version that holds another
// object under the name of a table or queue, so that the two cannot meet. It
// is told as cHeldByOwnProgram with the system's text, which names the
// program and what to do.
bool IsHeldByOwnProgram(const GException& inFailure);
// Whether the failure is a peer's block that this side cannot use: a table
// or queue of another version (40154) or size (40168), one whose data is
// damaged (40161, 40163), or one that is another user's (access denied).
// Every other failure of a block lies on this side.
bool IsUnusablePeerBlock(const GException& inFailure);
// The link's message for a failure the user must hear of: a lock that timed
// out (cLinkLockOfAnotherUser when another user of the computer made the
// lock, whose programs then most likely hold it; otherwise
// cPrinterProcessorBusy, which names both a stuck printer processor and
// another user's program: every user may open and hold the every-user
// lock, and nothing tells who holds it), a table or queue of another
// version (40154) or size (40168), a table or lock that another user holds (access denied), or a job whose receiver
// may have taken it (cJobFateUnknown, its own message). False for any other
// failure.
bool GetUserMessageID(const GException& inFailure, int32_t& outMessageID);
// Whether the failure is one the user must hear of in the system's words: a
// table, queue or lock of the link that this computer cannot make (no memory
// left for it, a write-protected medium under it, or a file system under it
// that keeps no locks).
bool IsToldAsTheSystemSaysIt(const GException& inFailure);
// Whether the failure is memory running out in this process: the
// framework's out-of-memory exception (2451), or a table, queue, lock or
// view the system could not make or map here for want of memory. The user
// hears of it as the framework's out-of-memory message.
bool IsOutOfMemory(const GException& inFailure);

}  // namespace GPPIPCAccess
