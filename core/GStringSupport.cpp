#include "core/GStringSupport.h"

namespace GStringSupport {

bool IsWhiteSpace(unsigned short inUnit)
{
    switch (inUnit) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 32:
        return true;
    default:
        return false;
    }
}

bool IsWhiteSpace(unsigned char inByte)
{
    return IsWhiteSpace(static_cast<unsigned short>(inByte));
}

}  // namespace GStringSupport
