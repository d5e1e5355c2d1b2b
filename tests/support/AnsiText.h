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

// The UTF-8 of what a text (in UTF-8) reads as once it went through the
// ANSI code page, as the framework's texts of a system error do (the "A"
// function's text, read in the platform encoding): what a test that finds a
// path of the machine in such a text looks for.
inline std::string ThroughAnsi(const std::string& inUtf8)
{
    const auto convert = [](UINT inFrom, UINT inTo, const std::string& inText) {
        if (inText.empty())
            return std::string();
        const int length = static_cast<int>(inText.size());
        const int wide = MultiByteToWideChar(inFrom, 0, inText.data(), length, nullptr, 0);
        std::u16string text(static_cast<size_t>(wide > 0 ? wide : 0), u'\0');
        if (wide > 0)
            MultiByteToWideChar(inFrom, 0, inText.data(), length, &text[0], wide);
        const int bytes = WideCharToMultiByte(inTo, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
        std::string result(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
        if (bytes > 0)
            WideCharToMultiByte(inTo, 0, text.data(), wide, &result[0], bytes, nullptr, nullptr);
        return result;
    };
    return convert(CP_ACP, CP_UTF8, convert(CP_UTF8, CP_ACP, inUtf8));
}

}  // namespace GTestSupport
