#include "platform/win32/PWinFileReadRoom.h"

#include <algorithm>

bool PWinFileReadRoom::Get(HANDLE inFile, int32_t inCount, int32_t& outRoom)
{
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
