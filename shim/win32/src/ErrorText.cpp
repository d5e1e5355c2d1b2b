// The system's message table and FormatMessage.
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "FileSystem.h"
#include "HeldRoot.h"
#include "NoLocks.h"
#include "ObjectBusy.h"
#include "ObjectClient.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winmem.h"
#include "shim/winmessage.h"
#include "shim/winnls.h"

namespace ErrorTextLocal {

// Asking the system table in a language it does not have fails as Windows
// fails without that language's resource file (ERROR_MUI_FILE_NOT_FOUND).
const DWORD cNoLanguageFile = 15100;

struct Message {
    DWORD Code;
    const char* Text;
};

// The English texts of the layer's error codes, as Windows words them.
const Message cMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {20, "The system cannot find the device specified."},
    {21, "The device is not ready."},
    {24, "The program issued a command but the command length is incorrect."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {101, "The exclusive semaphore is owned by another process."},
    {109, "The pipe has been ended."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {124, "The system call level is not correct."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {144, "The directory is not a subdirectory of the root directory."},
    {145, "The directory is not empty."},
    {158, "The segment is already unlocked."},
    {160, "One or more arguments are not correct."},
    {161, "The specified path is invalid."},
    {167, "Unable to lock a region of a file."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {298, "Too many posts were made to a semaphore."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {448, "The path cannot be traversed because it contains an untrusted mount point."},
    {487, "Attempt to access invalid address."},
    {500, "User profile cannot be loaded."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1006, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1008, "An attempt was made to reference a token that does not exist."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the "
           "system's memory image of the file is corrupted, or the file could not be recovered because the alternate "
           "copy or log was absent or corrupted."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
           "out, or flush, one of the files that contain the system's image of the registry."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1062, "The service has not been started."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1132, "The base address or the file offset specified does not have the proper alignment."},
    {1150, "The specified program requires a newer version of Windows."},
    {1155, "No application is associated with the specified file for this operation."},
    {1168, "Element not found."},
    {1200, "The specified device name is invalid."},
    {1222, "The network is not present or not started."},
    {1235, "The request was aborted."},
    {1305, "The revision level is unknown."},
    {1307, "This security ID may not be assigned as the owner of this object."},
    {1308, "This security ID may not be assigned as the primary group of an object."},
    {1309, "An attempt has been made to operate on an impersonation token by a thread that is not currently "
           "impersonating a client."},
    {1314, "A required privilege is not held by the client."},
    {1332, "No mapping between account names and security IDs was done."},
    {1336, "The access control list (ACL) structure is invalid."},
    {1337, "The security ID structure is invalid."},
    {1338, "The security descriptor structure is invalid."},
    {1344, "No more memory is available for security information updates."},
    {1346, "Either a required impersonation level was not provided, or the provided impersonation level is invalid."},
    {1347, "Cannot open an anonymous level security token."},
    {1355, "The specified domain either does not exist or could not be contacted."},
    {1360, "Generic access types were contained in an access mask which should already be mapped to nongeneric types."},
    {1400, "Invalid window handle."},
    {1413, "Invalid index."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1455, "The paging file is too small for this operation to complete."},
    {1629, "Data supplied is of wrong type."},
    {1630, "Data of this type is not supported."},
    {1722, "The RPC server is unavailable."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {1815, "The specified resource language ID cannot be found in the image file."},
    {1816, "Not enough quota is available to process this command."},
    {1921, "The name of the file cannot be resolved by the system."},
    {2250, "This network connection does not exist."},
    {4390, "The file or directory is not a reparse point."},
    {15100, "The resource loader failed to find MUI file."},
};

// The text of an error: the table's, or for a shared folder the layer
// refused, the folder, why and what to do; for a lock or named objects
// that another program keeps from this process, the file it holds, what it
// is and whose program holds it; for the root's object service that could
// not be had, why and what to do;
// for a profile without a name, the table's followed by the folder, who
// made it and what to do; for a lock that a file system does not keep, the
// table's followed by the folder, why and what to do (their '%' kept from
// the escapes). The user's default root is named as the settings spell it,
// never by the layer's own name of the folder it holds.
std::u16string SystemText(DWORD inCode, const char* inTableText)
{
    auto escaped = [](const std::string& inText) {
        std::u16string text;
        for (char16_t unit : Win32Shim::ToUtf16(Win32Shim::HeldRoot::Shown(inText))) {
            text += unit;
            if (unit == u'%')
                text += u'%';
        }
        return text;
    };
    if (inCode == ERROR_USER_PROFILE_LOAD)
        return Win32Shim::ToUtf16(inTableText) + escaped(Win32Shim::FileSystem::ProfileRefusalText());
    if (inCode == ERROR_LOCK_FAILED)
        return Win32Shim::ToUtf16(inTableText) + escaped(Win32Shim::NoLocks::Text());
    std::u16string recorded;
    if (inCode == ERROR_UNTRUSTED_MOUNT_POINT)
        recorded = escaped(Win32Shim::SharedFolders::RefusalText());
    else if (inCode == ERROR_BUSY || inCode == ERROR_EXCL_SEM_ALREADY_OWNED)
        recorded = escaped(Win32Shim::ObjectBusy::Text(inCode));
    else if (inCode == ERROR_SERVICE_NOT_ACTIVE)
        recorded = escaped(Win32Shim::ObjectService::Text());
    return recorded.empty() ? Win32Shim::ToUtf16(inTableText) : recorded;
}

const char* FindMessage(DWORD inCode)
{
    for (const Message& message : cMessages)
        if (message.Code == inCode)
            return message.Text;
    return nullptr;
}

bool IsLanguageOfTable(DWORD inLanguage)
{
    const WORD primary = PRIMARYLANGID(static_cast<WORD>(inLanguage));
    return inLanguage == 0 || primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

// One argument of an insert: from the array, or the next one of the va_list.
class Arguments {
public:
    Arguments(va_list* inList, bool inArray) : fList(inList), fArray(inArray) {}

    bool Get(unsigned inNumber, DWORD_PTR& outValue)
    {
        if (!fList)
            return false;
        if (fArray) {
            outValue = reinterpret_cast<const DWORD_PTR*>(fList)[inNumber - 1];
            return true;
        }
        // A va_list is read in order; every argument takes one pointer-sized slot.
        while (fRead.size() < inNumber)
            fRead.push_back(va_arg(*fList, DWORD_PTR));
        outValue = fRead[inNumber - 1];
        return true;
    }

private:
    va_list* fList;
    bool fArray;
    std::vector<DWORD_PTR> fRead;
};

template <class Char>
std::u16string TextOfArgument(DWORD_PTR inValue, bool inOtherWidth)
{
    // "s" is a string of the function's own width, "S" of the other one.
    const bool wide = std::is_same<Char, WCHAR>::value != inOtherWidth;
    if (!inValue)
        return u"(null)";
    if (wide)
        return std::u16string(reinterpret_cast<const WCHAR*>(inValue));
    const char* narrow = reinterpret_cast<const char*>(inValue);
    const int length = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    if (length <= 0)
        return Win32Shim::ToUtf16(narrow);
    std::u16string result(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, &result[0], length);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

// Formats an insert with a printf format ("s", "d", "08lX", ...).
template <class Char>
bool FormatInsert(const std::string& inFormat, DWORD_PTR inValue, std::u16string& outText)
{
    if (inFormat.empty())
        return false;
    const char conversion = inFormat.back();
    if (conversion == 's' || conversion == 'S') {
        outText = TextOfArgument<Char>(inValue, conversion == 'S');
        return true;
    }
    std::string flags = inFormat.substr(0, inFormat.size() - 1);
    bool wide64 = false;
    for (const char* size : {"I64", "ll", "I32", "l", "h", "w"}) {
        const size_t at = flags.find(size);
        if (at != std::string::npos) {
            wide64 = std::strcmp(size, "I64") == 0 || std::strcmp(size, "ll") == 0;
            flags.erase(at, std::strlen(size));
        }
    }
    if (flags.find_first_not_of("-+ #0123456789.") != std::string::npos)
        return false;
    char buffer[128];
    switch (conversion) {
    case 'd':
    case 'i': {
        const long long value = wide64 ? static_cast<long long>(inValue) : static_cast<int32_t>(inValue);
        std::snprintf(buffer, sizeof(buffer), ("%" + flags + "lld").c_str(), value);
        break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        const unsigned long long value = wide64 ? static_cast<unsigned long long>(inValue)
                                                : static_cast<uint32_t>(inValue);
        std::snprintf(buffer, sizeof(buffer), ("%" + flags + "ll" + conversion).c_str(), value);
        break;
    }
    case 'c':
        outText = std::u16string(1, static_cast<char16_t>(inValue));
        return true;
    default:
        return false;
    }
    outText = Win32Shim::ToUtf16(buffer);
    return true;
}

// Expands the escapes and inserts of a message text; false for an insert
// that cannot be formatted.
template <class Char>
bool Expand(const std::u16string& inPattern, DWORD inFlags, va_list* inArguments, std::u16string& outText)
{
    const bool ignoreInserts = (inFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const bool joinLines = (inFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != 0;
    Arguments arguments(inArguments, (inFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0);
    size_t i = 0;
    while (i < inPattern.size()) {
        const char16_t unit = inPattern[i];
        if (joinLines && (unit == u'\r' || unit == u'\n')) {
            // The text's own line ends are dropped for a single line.
            if (unit == u'\r' && i + 1 < inPattern.size() && inPattern[i + 1] == u'\n')
                ++i;
            outText += u' ';
            ++i;
            continue;
        }
        if (unit != u'%' || i + 1 >= inPattern.size()) {
            outText += unit;
            ++i;
            continue;
        }
        const char16_t next = inPattern[i + 1];
        if (next >= u'1' && next <= u'9') {
            size_t end = i + 2;
            unsigned number = static_cast<unsigned>(next - u'0');
            if (end < inPattern.size() && inPattern[end] >= u'0' && inPattern[end] <= u'9')
                number = number * 10 + static_cast<unsigned>(inPattern[end++] - u'0');
            std::string format = "s";
            if (end < inPattern.size() && inPattern[end] == u'!') {
                const size_t close = inPattern.find(u'!', end + 1);
                if (close == std::u16string::npos)
                    return false;
                format = Win32Shim::ToUtf8(inPattern.substr(end + 1, close - end - 1));
                end = close + 1;
            }
            if (ignoreInserts) {
                outText += inPattern.substr(i, end - i);
            } else {
                DWORD_PTR value = 0;
                std::u16string text;
                if (!arguments.Get(number, value) || !FormatInsert<Char>(format, value, text))
                    return false;
                outText += text;
            }
            i = end;
            continue;
        }
        switch (next) {
        case u'0':
            return true;  // the text ends here, without a line end
        case u'n':
            outText += u"\r\n";
            break;
        case u'r':
            outText += u'\r';
            break;
        case u't':
            outText += u'\t';
            break;
        default:
            outText += next;  // "%%", "%.", "%!", "% " give their character
            break;
        }
        i += 2;
    }
    return true;
}

template <class Char>
std::basic_string<Char> Output(const std::u16string& inText);

template <>
std::u16string Output<WCHAR>(const std::u16string& inText)
{
    return inText;
}

template <>
std::string Output<char>(const std::u16string& inText)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, inText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return Win32Shim::ToUtf8(inText);
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, inText.c_str(), -1, &result[0], length, nullptr, nullptr);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

template <class Char>
std::u16string SourceText(const void* inSource)
{
    if (std::is_same<Char, WCHAR>::value)
        return std::u16string(static_cast<const WCHAR*>(inSource));
    return TextOfArgument<char>(reinterpret_cast<DWORD_PTR>(inSource), false);
}

template <class Char>
DWORD Format(DWORD inFlags, LPCVOID inSource, DWORD inMessageId, DWORD inLanguageId, Char* outBuffer, DWORD inSize,
             va_list* inArguments)
{
    std::u16string pattern;
    if (inFlags & FORMAT_MESSAGE_FROM_STRING) {
        if (!inSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        pattern = SourceText<Char>(inSource);
    } else if (inFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        if (!IsLanguageOfTable(inLanguageId)) {
            SetLastError(cNoLanguageFile);
            return 0;
        }
        const char* text = FindMessage(inMessageId);
        if (!text) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        pattern = SystemText(inMessageId, text) + u"\r\n";
    } else {
        SetLastError((inFlags & FORMAT_MESSAGE_FROM_HMODULE) ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                                             : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string expanded;
    if (!Expand<Char>(pattern, inFlags, inArguments, expanded)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::basic_string<Char> text = Output<Char>(expanded);
    if (!outBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Char* target = outBuffer;
    if (inFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        const size_t units = text.size() + 1 > inSize ? text.size() + 1 : inSize;
        target = static_cast<Char*>(LocalAlloc(LPTR, units * sizeof(Char)));
        if (!target) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<Char**>(outBuffer) = target;
    } else if (inSize < text.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(text.size());
}

}  // namespace ErrorTextLocal

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                            DWORD nSize, va_list* Arguments)
{
    return ErrorTextLocal::Format<WCHAR>(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                            DWORD nSize, va_list* Arguments)
{
    return ErrorTextLocal::Format<char>(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize, Arguments);
}
