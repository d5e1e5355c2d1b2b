// The C runtime's wide-string comparison of our Windows API subset. Wide
// characters are 16-bit UTF-16 units (WCHAR).
#pragma once

#include "shim/wintypes.h"

// Compares two NUL-terminated texts ignoring case as the runtime's "C" locale
// does (the locale of a program that never changes it): the letters A to Z
// are taken as a to z, every other unit as it is. Negative, 0 or positive as
// the first text sorts before, equal to or after the second.
int _wcsicmp(const WCHAR* string1, const WCHAR* string2);
