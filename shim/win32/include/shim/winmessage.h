// System message texts of our Windows API subset (FormatMessage).
#pragma once

#include <cstdarg>

#include "shim/wintypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// The system's message table holds the English texts of the layer's error
// codes (each ending in CR LF); language 0, the neutral and default languages
// and every English sublanguage find them, other languages fail with
// ERROR_MUI_FILE_NOT_FOUND (15100), an unknown code with ERROR_MR_MID_NOT_FOUND.
// Messages of modules are not supported (ERROR_RESOURCE_TYPE_NOT_FOUND).
// Inserts: %1 to %99 with an optional printf format between exclamation marks
// (default !s!, a string of the function's character type), taken from the
// va_list or, with FORMAT_MESSAGE_ARGUMENT_ARRAY, from an array of DWORD_PTR;
// %0 ends the text, %n is a line end, %r, %t, %%, "%." and "%!" their character.
// With a maximum width (the low byte) the text's own line ends become spaces.
// Returns the number of characters stored without the terminating NUL, 0 on failure.
DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
