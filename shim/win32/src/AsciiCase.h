// The case of ASCII letters, the same under every locale of the process. The
// C library's toupper and tolower follow LC_CTYPE, which a program with a
// user interface takes from the user: under a Turkish locale "i" has no ASCII
// capital and "I" no ASCII small letter. Drive letters, computer names and
// the layer's own keywords are ASCII and are cased here.
#pragma once

namespace Win32Shim {

inline char AsciiUpper(char inUnit)
{
    return inUnit >= 'a' && inUnit <= 'z' ? static_cast<char>(inUnit - 'a' + 'A') : inUnit;
}

inline char AsciiLower(char inUnit)
{
    return inUnit >= 'A' && inUnit <= 'Z' ? static_cast<char>(inUnit - 'A' + 'a') : inUnit;
}

}  // namespace Win32Shim
