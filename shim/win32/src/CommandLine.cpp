// Command lines: splitting and quoting, the process's own command line and
// CommandLineToArgvW.
#include "CommandLine.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ProcFs.h"
#include "SystemHost.h"
#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winnls.h"
#include "shim/winproc.h"
#include "shim/winshellargs.h"

namespace Win32Shim {
namespace CommandLine {

// File-local: the layer's sources are compiled together.
namespace CommandLineLocal {

bool IsBlank(char16_t inUnit)
{
    return inUnit == u' ' || inUnit == u'\t';
}

}  // namespace CommandLineLocal

std::vector<std::u16string> Split(const std::u16string& inLine)
{
    using CommandLineLocal::IsBlank;
    std::vector<std::u16string> arguments;
    if (inLine.empty())
        return arguments;
    size_t position = 0;
    const size_t end = inLine.size();
    // The program: no escapes at all.
    std::u16string first;
    if (inLine[0] == u'"') {
        const size_t close = inLine.find(u'"', 1);
        first = inLine.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
        position = close == std::u16string::npos ? end : close + 1;
    } else {
        while (position < end && !IsBlank(inLine[position]))
            first += inLine[position++];
    }
    arguments.push_back(first);

    while (true) {
        while (position < end && IsBlank(inLine[position]))
            ++position;
        if (position >= end)
            break;
        std::u16string argument;
        bool quoted = false;
        while (position < end) {
            const char16_t unit = inLine[position];
            if (IsBlank(unit) && !quoted)
                break;
            if (unit == u'\\') {
                size_t count = 0;
                while (position < end && inLine[position] == u'\\') {
                    ++count;
                    ++position;
                }
                if (position < end && inLine[position] == u'"') {
                    argument.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        argument += u'"';
                        ++position;
                    }
                    // With an even count the quote is read next, as a quote.
                } else {
                    argument.append(count, u'\\');
                }
            } else if (unit == u'"') {
                if (quoted && position + 1 < end && inLine[position + 1] == u'"') {
                    argument += u'"';
                    position += 2;
                    quoted = false;
                } else {
                    quoted = !quoted;
                    ++position;
                }
            } else {
                argument += unit;
                ++position;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::u16string Quote(const std::u16string& inArgument, bool inFirst)
{
    const bool plain = !inArgument.empty() && inArgument.find_first_of(u" \t\n\v\"") == std::u16string::npos;
    if (plain)
        return inArgument;
    if (inFirst)
        return u"\"" + inArgument + u"\"";
    std::u16string result = u"\"";
    size_t backslashes = 0;
    for (char16_t unit : inArgument) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        if (unit == u'"') {
            result.append(backslashes * 2 + 1, u'\\');
        } else {
            result.append(backslashes, u'\\');
        }
        backslashes = 0;
        result += unit;
    }
    result.append(backslashes * 2, u'\\');  // before the closing quote
    result += u'"';
    return result;
}

std::u16string Join(const std::vector<std::u16string>& inArguments)
{
    std::u16string line;
    for (size_t i = 0; i < inArguments.size(); ++i) {
        if (i != 0)
            line += u' ';
        line += Quote(inArguments[i], i == 0);
    }
    return line;
}

}  // namespace CommandLine

// File-local: the layer's sources are compiled together.
namespace CommandLineLocal {

// The command line given to CreateProcessW when the layer started this
// program (passed in WIN32SHIM_COMMAND_LINE, and used only when it still
// matches the arguments, so a stale value inherited by a program started
// otherwise is ignored); for other programs the arguments quoted back into a
// line, the program as a Windows path.
std::u16string OwnCommandLine()
{
    const std::vector<std::string> arguments = ProcFs::Arguments(getpid());
    std::string given;
    if (LayerVariable("WIN32SHIM_COMMAND_LINE", given)) {
        const std::u16string line = ToUtf16(given);
        const std::vector<std::u16string> split = CommandLine::Split(line);
        bool matches = split.size() == arguments.size() && !split.empty();
        for (size_t i = 1; matches && i < split.size(); ++i)
            matches = split[i] == ToUtf16(arguments[i]);
        if (matches)
            return line;
    }
    std::vector<std::u16string> words;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0 && !arguments[0].empty() && arguments[0][0] == '/')
            words.push_back(ToWindowsPath(arguments[0]));
        else
            words.push_back(ToUtf16(arguments[i]));
    }
    return CommandLine::Join(words);
}

}  // namespace CommandLineLocal

}  // namespace Win32Shim

LPWSTR WINAPI GetCommandLineW()
{
    static std::u16string* sLine = new std::u16string(Win32Shim::CommandLineLocal::OwnCommandLine());
    return &(*sLine)[0];
}

LPSTR WINAPI GetCommandLineA()
{
    static std::string* sLine = [] {
        const LPCWSTR wide = GetCommandLineW();
        const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string* line = new std::string(static_cast<size_t>(length > 0 ? length : 1), '\0');
        if (length > 0)
            WideCharToMultiByte(CP_ACP, 0, wide, -1, &(*line)[0], length, nullptr, nullptr);
        line->resize(std::strlen(line->c_str()));
        return line;
    }();
    return &(*sLine)[0];
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs)
{
    if (!pNumArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> arguments;
    if (!lpCmdLine || !*lpCmdLine) {
        WCHAR path[32768];
        const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
        arguments.push_back(std::u16string(path, length));
    } else {
        arguments = Win32Shim::CommandLine::Split(lpCmdLine);
    }
    // One block: the pointers (with a null one after the last), then the texts.
    size_t size = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const std::u16string& argument : arguments)
        size += (argument.size() + 1) * sizeof(WCHAR);
    LPWSTR* block = static_cast<LPWSTR*>(LocalAlloc(LPTR, size));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    WCHAR* text = reinterpret_cast<WCHAR*>(block + arguments.size() + 1);
    for (size_t i = 0; i < arguments.size(); ++i) {
        block[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
        text += arguments[i].size() + 1;
    }
    block[arguments.size()] = nullptr;
    *pNumArgs = static_cast<int>(arguments.size());
    return block;
}
