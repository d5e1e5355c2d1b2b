// PWinFileReadRoom: how many bytes a read of an open file can deliver, so
// that a reader sets aside room for those and not for the whole count it was
// asked for (a read of up to 2 GB of a file of five bytes takes five).
#pragma once

#include <windows.h>

#include <cstdint>

namespace PWinFileReadRoom {

// The smaller of inCount and what the open file holds after its file pointer
// (0 at or past its end); a count of up to 64 KB is taken as it is. False, with the system's error as the thread's
// last error, when the size or the pointer cannot be read.
bool Get(HANDLE inFile, int32_t inCount, int32_t& outRoom);

}  // namespace PWinFileReadRoom
