// GIPCBlockVersion: the version word that begins the payload of every block
// of the inter-process messaging (process tables and message queues).
//
// Our own blocks get their whole header with the lock hold that creates them
// (GSharedMemoryBase), but a peer may create a block under its lock and write
// the header under a second hold: between the two, an opener finds version
// 0. No version is 0, so such a block is one still being made, not one of
// another version: the opener waits for its maker, polling for a bounded
// time.
#pragma once

#include <cstdint>

#include "platform/GSharedMemory.h"

namespace GIPCBlockVersion {

// The poll and the longest wait for a block whose maker has not written its
// header yet, in milliseconds.
constexpr int32_t cMakerPoll = 10;
constexpr int32_t cMakerWait = 1000;

// Reads the version at payload offset 0, each time under a lock scope of
// its own: while it is 0 and the wait is not over, pauses cMakerPoll ms
// (PSystem::MilliSleep) and reads again. GSimpleException 40154 ("Unknown IPC
// version") unless the version then is inVersion. Call it with no lock scope
// of the block open, or the maker cannot finish meanwhile.
void AwaitMaker(GSharedMemory& ioBlock, int32_t inVersion);

// Reads the version under the lock, without waiting: 40154 unless it is
// inVersion.
void Check(GSharedMemory& ioBlock, int32_t inVersion);

}  // namespace GIPCBlockVersion
