// The command line PWinExternalProcessImp::Run hands to the system.
#include "platform/win32/PWinExternalProcessImp.h"

#include "platform/win32/PWin32PathNameText.h"

namespace {
namespace PWinExternalProcessImpCommandLineLocal {

// A plain array: a constant of the library that took memory as the library
// loads could throw out of the loader.
const char16_t cInterpreter[] = u"cmd /c \"";

bool Contains(const std::u16string& inText, const char16_t* inUnits)
{
    return inText.find_first_of(inUnits) != std::u16string::npos;
}

// A NUL would end the command line early.
bool HasNul(const std::u16string& inText)
{
    return inText.find(u'\0') != std::u16string::npos;
}

// Characters the command interpreter acts on even inside double quotes:
// variable expansion and the end of the command.
bool HasInterpreterExpansion(const std::u16string& inText)
{
    return HasNul(inText) || Contains(inText, u"%!\r\n");
}

// A text quoted for a program: the program's runtime (CommandLineToArgvW's
// rules) gives back exactly inText. Backslashes count literally unless a
// double quote follows them, so only a run of backslashes before a double
// quote or before the closing quote is doubled, and such a double quote gets
// one backslash more.
std::u16string QuoteForProgram(const std::u16string& inText)
{
    std::u16string quoted(1, u'"');
    size_t backslashes = 0;
    for (char16_t unit : inText) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        if (unit == u'"') {
            quoted.append(2 * backslashes + 1, u'\\');
        } else {
            quoted.append(backslashes, u'\\');
        }
        backslashes = 0;
        quoted += unit;
    }
    quoted.append(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

// Whether a text the caller quoted itself is safe on the interpreter's
// command line: no expansion characters, its double quotes pair up, and no
// character outside them that joins, redirects, escapes or groups commands.
bool IsSafeQuotedForInterpreter(const std::u16string& inText)
{
    if (HasInterpreterExpansion(inText))
        return false;
    bool insideQuotes = false;
    for (char16_t unit : inText) {
        if (unit == u'"')
            insideQuotes = !insideQuotes;
        else if (!insideQuotes && std::u16string(u"&|<>^()").find(unit) != std::u16string::npos)
            return false;
    }
    return !insideQuotes;
}

}  // namespace PWinExternalProcessImpCommandLineLocal
}  // namespace

bool PWinExternalProcessImp::BuildCommandLine(const std::u16string& inNativePath, const GTable<GString>& inArguments,
                                              bool inArgumentsQuoted, bool inBatchFile, std::u16string& outLine)
{
    namespace L = PWinExternalProcessImpCommandLineLocal;
    // A path holds no double quote: it is quoted plainly, as the first word
    // of a command line is read up to the next double quote.
    if (L::HasNul(inNativePath) || inNativePath.find(u'"') != std::u16string::npos)
        return false;
    if (inBatchFile && L::HasInterpreterExpansion(inNativePath))
        return false;

    std::u16string line;
    if (inBatchFile)
        line = L::cInterpreter;
    line += u'"';
    line += inNativePath;
    line += u"\" ";
    for (int32_t i = 0; i < inArguments.GetCount(); ++i) {
        const std::u16string argument = PWin32PathNameText::GetUnits(inArguments[i]);
        if (inArgumentsQuoted) {
            if (L::HasNul(argument) || (inBatchFile && !L::IsSafeQuotedForInterpreter(argument)))
                return false;
            line += argument;
        } else if (inBatchFile) {
            // The interpreter ends a quoted text at the next double quote and
            // knows no escape for it.
            if (L::HasInterpreterExpansion(argument) || argument.find(u'"') != std::u16string::npos)
                return false;
            line += u'"';
            line += argument;
            line += u'"';
        } else {
            if (L::HasNul(argument))
                return false;
            line += L::QuoteForProgram(argument);
        }
        line += u' ';
    }
    if (inBatchFile)
        line += u'"';
    outLine.swap(line);
    return true;
}
