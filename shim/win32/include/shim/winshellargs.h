// The shell's command-line split of our Windows API subset (<shellapi.h>).
#pragma once

#include "shim/wintypes.h"

// shellapi: splits a command line into arguments; the array and its strings
// are one block to be freed with LocalFree. The first argument (the program)
// ends at the first blank, or is the text between the first two quotes; the
// others follow the C runtime's rules of quotes and backslashes. An empty
// line gives the program's own path.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
