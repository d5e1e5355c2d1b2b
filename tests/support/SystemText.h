// The system's text of a Windows error in this process, in UTF-8: what a test
// reads when it looks for a path of the machine in what the user is told.
// FormatMessageW keeps every letter of the path, which the ANSI code page of
// an "A" function's text may lack (a temporary folder named in Greek).
#pragma once

#include <string>

#include <windows.h>

#include "shim/Win32Shim.h"

namespace GTestSupport {

inline std::string SystemText(DWORD inError)
{
    WCHAR text[4096] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, inError,
                                        0, text, sizeof text / sizeof text[0], nullptr);
    return Win32Shim::ToUtf8(text, length);
}

}  // namespace GTestSupport
