// UNC forms of paths: administrative shares of this computer's fixed drives
// and universal names of drives connected to network shares.
#include <windows.h>

#include <vector>

#include "core/GException.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameImp.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PWin32PathNameUNCLocal {

// A failed system call: the system-error exception with the call's code.
[[noreturn]] void ThrowSystemError(DWORD inError)
{
    throw PWin32SystemException(static_cast<int32_t>(inError));
}

// The computer name: first its size, then the name into a buffer one unit
// larger than the size asked for. False with the error code when either
// call fails.
bool ReadComputerName(std::u16string& outName, DWORD& outError)
{
    DWORD size = 0;
    if (!GetComputerNameW(nullptr, &size) && GetLastError() != ERROR_BUFFER_OVERFLOW) {
        outError = GetLastError();
        return false;
    }
    std::vector<WCHAR> buffer(static_cast<size_t>(size) + 1, 0);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!GetComputerNameW(buffer.data(), &length)) {
        outError = GetLastError();
        return false;
    }
    if (length >= buffer.size())
        length = static_cast<DWORD>(buffer.size() - 1);
    outName.assign(buffer.data(), length);
    return true;
}

// The network's universal name of a native path ("Q:\dir" on a drive
// connected to \\srv\share gives \\srv\share\dir): the first call learns the
// size, the second reads the name into a buffer of twice that size.
std::u16string GetUniversalName(const std::u16string& inNative)
{
    WCHAR probe[1] = {0};
    DWORD size = 1;
    DWORD error = WNetGetUniversalNameW(inNative.c_str(), UNIVERSAL_NAME_INFO_LEVEL, probe, &size);
    if (error != ERROR_MORE_DATA)
        ThrowSystemError(error);
    const size_t bytes = 2 * static_cast<size_t>(size);
    // The structure holds a pointer: the buffer is allocated as pointer-sized
    // words so that it is aligned for it.
    std::vector<void*> buffer((bytes + sizeof(void*) - 1) / sizeof(void*) + 1, nullptr);
    DWORD bufferSize = static_cast<DWORD>(bytes);
    error = WNetGetUniversalNameW(inNative.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &bufferSize);
    if (error != NO_ERROR)
        ThrowSystemError(error);

    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
    const WCHAR* name = info->lpUniversalName;
    const auto* begin = reinterpret_cast<const unsigned char*>(buffer.data());
    const auto* end = begin + bytes;
    const auto* at = reinterpret_cast<const unsigned char*>(name);
    if (!name || at < begin || at >= end)
        return std::u16string();
    // Up to the first zero unit, never past the buffer.
    const size_t limit = static_cast<size_t>(end - at) / sizeof(WCHAR);
    size_t length = 0;
    while (length < limit && name[length] != 0)
        ++length;
    return std::u16string(name, length);
}

}  // namespace PWin32PathNameUNCLocal

void PWin32PathNameImp::ConvertPortableToUNCSpec(const GString& inPortable, GString& outUNC)
{
    namespace L = PWin32PathNameUNCLocal;
    namespace T = PWin32PathNameText;
    GPathName path(inPortable);
    if (path.StartsWith(GPathName("//"))) {
        outUNC = T::MakeUnicodeString(T::ReplaceAll(T::GetUnits(inPortable), u'/', u'\\'));
        return;
    }

    // The drive type of a drive root name ("C:\"); any other path (relative,
    // a volume) is no local drive and goes to the network.
    const std::u16string rootName = T::GetUnits(path.GetCrossPlatformRootNameString());
    bool fixedDrive = false;
    if (rootName.size() == 2 && rootName[1] == u':') {
        const std::u16string root = rootName + u"\\";
        fixedDrive = GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
    }
    if (!fixedDrive) {
        outUNC = T::MakeUnicodeString(L::GetUniversalName(T::GetUnits(path.GetNativePathString())));
        return;
    }

    std::u16string computer;
    DWORD error = 0;
    if (!L::ReadComputerName(computer, error))
        L::ThrowSystemError(error);
    const std::u16string share = u"//" + computer + u"/" + rootName.substr(0, 1) + u"$";
    path.SetRootName(GPathName(T::MakeUnicodeString(share)));
    outUNC = T::MakeUnicodeString(T::ReplaceAll(T::GetUnits(path.GetCrossPlatformString()), u'/', u'\\'));
}

void PWin32PathNameImp::ConvertUNCSpecToPortable(const GString& inUNC, GString& outPortable)
{
    namespace L = PWin32PathNameUNCLocal;
    namespace T = PWin32PathNameText;
    std::u16string result = T::ReplaceAll(T::GetUnits(inUNC), u'\\', u'/');

    // An administrative share of this computer ('//PC1/C$/...') is its drive.
    std::u16string computer;
    DWORD error = 0;
    if (L::ReadComputerName(computer, error)) {
        const std::u16string prefix = u"//" + computer + u"/";
        if (GPathName(T::MakeUnicodeString(result)).StartsWith(GPathName(T::MakeUnicodeString(prefix)))) {
            const std::u16string part = result.size() > prefix.size() ? result.substr(prefix.size()) : u"";
            if (part.size() >= 2 && part[1] == u'$')
                result = part.substr(0, 1) + u":" + part.substr(2);
        }
    }
    outPortable = T::MakeUnicodeString(result);
}
