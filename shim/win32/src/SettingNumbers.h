// The numbers of the layer's settings as their variables give them
// (WIN32SHIM_..., in this process's environment or in another process's):
// a whole decimal number, nothing but its digits (a minus sign first only
// where the range holds numbers below 0), within the range its reader
// states. Anything else ("", " 5", "3s", "-1" where the range starts at 0,
// "99999999999" past the range) is no value of the setting: the reader
// keeps its default, and a variable of this process that held it is told
// on standard error.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

namespace Win32Shim {

// The whole text as a decimal number from inMinimum to inMaximum; false,
// outValue unchanged, for anything else.
template <class Number>
bool ReadSettingNumber(const std::string& inText, Number inMinimum, Number inMaximum, Number& outValue)
{
    const char* const begin = inText.data();
    const char* const end = begin + inText.size();
    Number value = 0;
    // from_chars takes no space, no '+' and, for an unsigned number, no '-'.
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (inText.empty() || read.ec != std::errc() || read.ptr != end || value < inMinimum || value > inMaximum)
        return false;
    outValue = value;
    return true;
}

// Tells on standard error that the variable inName held inValue, which is
// no value of its setting (inWanted says what is), so that the setting
// stays at inDefault; once in the process for each variable and value.
void TellRefusedSetting(const char* inName, const std::string& inValue, const std::string& inWanted,
                        const std::string& inDefault);

// The setting's number from its variable in this process's environment: its
// default when the variable is not set or empty, and when it holds no whole
// number from inMinimum to inMaximum (told, TellRefusedSetting).
template <class Number>
Number SettingNumberOr(const char* inName, Number inDefault, Number inMinimum, Number inMaximum)
{
    const char* const text = std::getenv(inName);
    if (text == nullptr || *text == '\0')
        return inDefault;
    Number value = inDefault;
    if (!ReadSettingNumber(std::string(text), inMinimum, inMaximum, value))
        TellRefusedSetting(inName, text,
                           "a whole number from " + std::to_string(inMinimum) + " to " + std::to_string(inMaximum),
                           std::to_string(inDefault));
    return value;
}

}  // namespace Win32Shim
