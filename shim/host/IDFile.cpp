/*
 * Cuts a path after its last separator; a path ending in one gives an empty name.
 */
#include "shim/host/IDFile.h"

PMString IDFile::GetFileName() const
{
    const std::u16string& units = fPath.Units();
    const size_t separator = units.find_last_of(u"\\/");
    return PMString(separator == std::u16string::npos ? units : units.substr(separator + 1));
}
