// The zip library's file functions over the Windows file API with wide
// (UTF-16) path names, as the library's Windows build offers them: the path
// handed to zipOpen2_64 and unzOpen2_64 is UTF-16 ending in a zero unit (see
// ZipHelper::toChar). A long-path prefix "\\?\" (or "\\?\UNC\") is taken off
// before the path reaches CreateFileW.
#pragma once

#include <minizip/ioapi.h>

void fill_win32_filefunc64W(zlib_filefunc64_def* outFunctions);
