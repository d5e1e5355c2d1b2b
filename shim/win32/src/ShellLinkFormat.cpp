// The text form of shortcut files.
#include "ShellLinkFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "TextLines.h"
#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace ShellLinks {

namespace ShellLinkFormatLocal {

// Format writes this line and Parse demands an exact match, so changing it makes existing shortcut
// files unreadable.
const char* const cFirstLine = "[Win32Shim Shell Link]";

// Keeps each value on one line. Backslashes are doubled so that the text can be read back: without
// that, the "\t" in "C:\temp" would return as a tab. It works on single bytes, which suits UTF-8,
// as the bytes of its multi-byte characters never equal these ASCII ones.
std::string Escape(const std::string& inText)
{
    std::string result;
    for (char c : inText) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Reverses Escape and refuses what Escape cannot produce after a backslash. On false, outText may
// hold the part decoded so far.
bool Unescape(const std::string& inText, std::string& outText)
{
    outText.clear();
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] != '\\') {
            outText += inText[i];
            continue;
        }
        // Steps onto the letter after the backslash; a backslash at the very end has none and
        // makes the text invalid.
        if (++i == inText.size())
            return false;
        switch (inText[i]) {
        case '\\':
            outText += '\\';
            break;
        case 'n':
            outText += '\n';
            break;
        case 'r':
            outText += '\r';
            break;
        case 't':
            outText += '\t';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Accepts a decimal number within the given bounds, both included. outValue is set only on
// success.
bool ToNumber(const std::string& inText, long long inMin, long long inMax, long long& outValue)
{
    if (inText.empty())
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but never resets it, so an old value would look like
    // a failure here.
    errno = 0;
    const long long value = std::strtoll(inText.c_str(), &end, 10);
    // A nonzero character at end means that something follows the digits, as in "12x", or that
    // there were no digits at all.
    if (errno != 0 || *end != 0 || value < inMin || value > inMax)
        return false;
    outValue = value;
    return true;
}

// Covers the full 64-bit range, which sizes and file times need and ToNumber cannot hold. outValue
// may be overwritten even when the result is false.
bool ToUnsigned(const std::string& inText, unsigned long long& outValue)
{
    // strtoull takes "-1" and wraps it to 18446744073709551615, so a leading minus sign is refused
    // beforehand.
    if (inText.empty() || inText[0] == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    outValue = std::strtoull(inText.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

unsigned long long FileTimeValue(const FILETIME& inTime)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 2 give 4294967298.
    return (static_cast<unsigned long long>(inTime.dwHighDateTime) << 32) | inTime.dwLowDateTime;
}

FILETIME FileTimeOf(unsigned long long inValue)
{
    // FILETIME holds the low half first: 4294967298 splits into low 2 and high 1.
    return FILETIME{static_cast<DWORD>(inValue), static_cast<DWORD>(inValue >> 32)};
}

}  // namespace ShellLinkFormatLocal

// Writes one "name=value" line per field. Parse goes by the names and not by the order, so a new
// field can be added anywhere after the first line, but a renamed one is lost from existing files.
// The target's file name is not written, since Parse derives it from Path.
std::string Format(const LinkData& inLink)
{
    namespace Local = ShellLinkFormatLocal;
    std::string text = std::string(Local::cFirstLine) + "\n";
    auto line = [&text](const char* inName, const std::string& inValue) {
        text += std::string(inName) + "=" + Local::Escape(inValue) + "\n";
    };
    line("Path", ToUtf8(inLink.Path));
    line("Arguments", ToUtf8(inLink.Arguments));
    line("WorkingDirectory", ToUtf8(inLink.WorkingDirectory));
    line("Description", ToUtf8(inLink.Description));
    line("IconLocation", ToUtf8(inLink.IconLocation));
    line("IconIndex", std::to_string(inLink.IconIndex));
    line("ShowCmd", std::to_string(inLink.ShowCmd));
    line("Hotkey", std::to_string(inLink.Hotkey));
    line("RelativePath", ToUtf8(inLink.RelativePath));
    const WIN32_FIND_DATAW& target = inLink.Target;
    line("TargetAttributes", std::to_string(target.dwFileAttributes));
    // Both halves are stored as one number: high 1 and low 0 are written as 4294967296.
    line("TargetSize", std::to_string((static_cast<unsigned long long>(target.nFileSizeHigh) << 32) |
                                      target.nFileSizeLow));
    line("TargetCreated", std::to_string(Local::FileTimeValue(target.ftCreationTime)));
    line("TargetWritten", std::to_string(Local::FileTimeValue(target.ftLastWriteTime)));
    line("TargetAccessed", std::to_string(Local::FileTimeValue(target.ftLastAccessTime)));
    line("TargetId", inLink.TargetId);
    return text;
}

// Collects everything in a local LinkData and hands it over at the end, so outLink is untouched
// when the text is refused. Fields without a line keep their defaults, and when a name occurs
// twice the last line wins.
bool Parse(const std::string& inText, LinkData& outLink)
{
    namespace Local = ShellLinkFormatLocal;
    // Load reads up to one byte beyond this limit, so a file that is too large is caught here.
    if (inText.size() > cMaxLinkFileSize)
        return false;
    LinkData link;
    bool first = true;
    for (const std::string& line : SplitLines(inText)) {
        if (first) {
            if (line != Local::cFirstLine)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        // Only the first equals sign separates, so "Arguments=/x=1" gives the value "/x=1".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = line.substr(0, equals);
        std::string value;
        // Runs before the name is looked at, so a malformed escape rejects the file even on a line
        // whose name is unknown.
        if (!Local::Unescape(line.substr(equals + 1), value))
            return false;
        long long number = 0;
        unsigned long long unsignedNumber = 0;
        if (name == "Path") {
            link.Path = ToUtf16(value);
        } else if (name == "Arguments") {
            link.Arguments = ToUtf16(value);
        } else if (name == "WorkingDirectory") {
            link.WorkingDirectory = ToUtf16(value);
        } else if (name == "Description") {
            link.Description = ToUtf16(value);
        } else if (name == "IconLocation") {
            link.IconLocation = ToUtf16(value);
        } else if (name == "RelativePath") {
            link.RelativePath = ToUtf16(value);
        } else if (name == "TargetId") {
            // Stays a byte string, because FindMovedTarget compares it unchanged with the
            // identities it builds.
            link.TargetId = value;
        } else if (name == "IconIndex" || name == "ShowCmd") {
            // The bounds make the cast to int below lossless; a number outside them rejects the
            // whole file.
            if (!Local::ToNumber(value, INT32_MIN, INT32_MAX, number))
                return false;
            (name == "IconIndex" ? link.IconIndex : link.ShowCmd) = static_cast<int>(number);
        } else if (name == "Hotkey") {
            if (!Local::ToNumber(value, 0, 0xFFFF, number))
                return false;
            link.Hotkey = static_cast<WORD>(number);
        } else if (name == "TargetAttributes") {
            if (!Local::ToNumber(value, 0, 0xFFFFFFFFll, number))
                return false;
            link.Target.dwFileAttributes = static_cast<DWORD>(number);
        } else if (name == "TargetSize" || name == "TargetCreated" || name == "TargetWritten" ||
                   name == "TargetAccessed") {
            if (!Local::ToUnsigned(value, unsignedNumber))
                return false;
            if (name == "TargetSize") {
                link.Target.nFileSizeHigh = static_cast<DWORD>(unsignedNumber >> 32);
                link.Target.nFileSizeLow = static_cast<DWORD>(unsignedNumber);
            } else if (name == "TargetCreated") {
                link.Target.ftCreationTime = Local::FileTimeOf(unsignedNumber);
            } else if (name == "TargetWritten") {
                link.Target.ftLastWriteTime = Local::FileTimeOf(unsignedNumber);
            } else {
                link.Target.ftLastAccessTime = Local::FileTimeOf(unsignedNumber);
            }
        }
        // Other names come from later versions of the format: skipped.
    }
    // Still true only when the text had no lines, so an empty file is not taken for an empty link.
    if (first)
        return false;
    // The find data names the target's leaf.
    const size_t slash = link.Path.find_last_of(u"\\/");
    // Done after the loop because the Path line may come anywhere. "C:\docs\a.txt" gives "a.txt",
    // and a path without a separator is taken whole.
    const std::u16string leaf = slash == std::u16string::npos ? link.Path : link.Path.substr(slash + 1);
    // A longer leaf is cut to leave room for the NUL in cFileName.
    const size_t length = std::min<size_t>(leaf.size(), MAX_PATH - 1);
    std::memcpy(link.Target.cFileName, leaf.data(), length * sizeof(WCHAR));
    link.Target.cFileName[length] = 0;
    outLink = std::move(link);
    return true;
}

}  // namespace ShellLinks
}  // namespace Win32Shim
