// A Windows text in the ANSI code page of the layer's settings, as the "A"
// functions of the Windows API give it: a character the code page lacks
// becomes its default character. A path from the machine (the test
// program's own, in a folder the user named) may hold any character, so a
// test compares an "A" function's text with this form, never with UTF-8.
#pragma once

#include <string>

#include <windows.h>

namespace GTestSupport {

inline std::string AnsiOf(const std::u16string& inText)
{
    if (inText.empty())
        return std::string();
    const int length = static_cast<int>(inText.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, inText.data(), length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, inText.data(), length, &ansi[0], bytes, nullptr, nullptr);
    return ansi;
}

}  // namespace GTestSupport
