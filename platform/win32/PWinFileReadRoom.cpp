#include "platform/win32/PWinFileReadRoom.h"

#include <algorithm>

namespace {
namespace PWinFileReadRoomLocal {

// Room for a count up to this is set aside as asked, without asking the
// system for the file's size and pointer: the usual reads of a stream's
// buffer cost no extra calls.
const int32_t cAskedRoom = 64 * 1024;

}  // namespace PWinFileReadRoomLocal
}  // namespace

bool PWinFileReadRoom::Get(HANDLE inFile, int32_t inCount, int32_t& outRoom)
{
    if (inCount <= PWinFileReadRoomLocal::cAskedRoom) {
        outRoom = std::max(inCount, 0);
        return true;
    }
    LARGE_INTEGER size;
    size.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    LARGE_INTEGER noMove;
    noMove.QuadPart = 0;
    if (!GetFileSizeEx(inFile, &size) || !SetFilePointerEx(inFile, noMove, &position, FILE_CURRENT))
        return false;
    const int64_t left = std::max<int64_t>(size.QuadPart - position.QuadPart, 0);
    outRoom = static_cast<int32_t>(std::min<int64_t>(std::max(inCount, 0), left));
    return true;
}
