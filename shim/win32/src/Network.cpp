// Network adapters (GetAdaptersInfo) and network connections (the WNet
// functions) from the layer's settings. The drives of the drive map are
// local; only the drives the settings connect to shares (NetworkDrives) have
// network names.
#include <cctype>
#include <cstring>
#include <string>

#include "AsciiCase.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winnet.h"
#include "shim/winiphlp.h"

// File-local: the layer's sources are compiled together.
namespace NetworkApi {

DWORD Result(DWORD inError)
{
    SetLastError(inError);
    return inError;
}

void CopyAscii(char* outBuffer, size_t inSize, const std::string& inText)
{
    const size_t length = inText.size() < inSize - 1 ? inText.size() : inSize - 1;
    std::memcpy(outBuffer, inText.data(), length);
    outBuffer[length] = '\0';
}

void SetAddress(IP_ADDR_STRING& outAddress, const std::string& inAddress, const std::string& inMask)
{
    outAddress.Next = nullptr;
    CopyAscii(outAddress.IpAddress.String, sizeof(outAddress.IpAddress.String), inAddress);
    CopyAscii(outAddress.IpMask.String, sizeof(outAddress.IpMask.String), inMask);
    outAddress.Context = 0;
}

const Win32Shim::NetworkDrive* FindDrive(char16_t inLetter)
{
    if (inLetter > 0x7F)
        return nullptr;
    const char letter = Win32Shim::AsciiUpper(static_cast<char>(inLetter));
    for (const Win32Shim::NetworkDrive& drive : Win32Shim::GetSettings().NetworkDrives)
        if (Win32Shim::AsciiUpper(drive.Letter) == letter)
            return &drive;
    return nullptr;
}

bool IsDrivePath(const std::u16string& inPath)
{
    return inPath.size() >= 2 && inPath[1] == u':' && inPath[0] < 0x80 &&
        std::isalpha(static_cast<unsigned char>(inPath[0])) &&
        (inPath.size() == 2 || inPath[2] == u'\\' || inPath[2] == u'/');
}

bool IsUncPath(const std::u16string& inPath)
{
    return inPath.size() > 2 && (inPath[0] == u'\\' || inPath[0] == u'/') && (inPath[1] == u'\\' || inPath[1] == u'/');
}

// Copies a name by the rules of the WNet functions: ioLength in characters
// with the NUL; a short buffer gives ERROR_MORE_DATA and the size needed.
DWORD CopyName(const std::u16string& inName, LPWSTR outBuffer, LPDWORD ioLength)
{
    if (!ioLength)
        return Result(ERROR_INVALID_PARAMETER);
    if (!outBuffer || *ioLength <= inName.size()) {
        *ioLength = static_cast<DWORD>(inName.size() + 1);
        return Result(ERROR_MORE_DATA);
    }
    std::memcpy(outBuffer, inName.data(), inName.size() * sizeof(WCHAR));
    outBuffer[inName.size()] = 0;
    return Result(NO_ERROR);
}

std::u16string FoldAscii(std::u16string inText)
{
    for (char16_t& unit : inText)
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        else if (unit == u'/')
            unit = u'\\';
    return inText;
}

}  // namespace NetworkApi

DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen)
{
    if (!pOutBufLen)
        return ERROR_INVALID_PARAMETER;
    const std::vector<Win32Shim::NetworkAdapter>& adapters = Win32Shim::GetSettings().NetworkAdapters;
    if (adapters.empty())
        return ERROR_NO_DATA;
    const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (!pAdapterInfo || *pOutBufLen < needed) {
        *pOutBufLen = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(pAdapterInfo, 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Win32Shim::NetworkAdapter& adapter = adapters[i];
        IP_ADAPTER_INFO& info = pAdapterInfo[i];
        info.Next = i + 1 < adapters.size() ? &pAdapterInfo[i + 1] : nullptr;
        info.ComboIndex = adapter.Index;
        NetworkApi::CopyAscii(info.AdapterName, sizeof(info.AdapterName), adapter.Name);
        NetworkApi::CopyAscii(info.Description, sizeof(info.Description), adapter.Description);
        info.AddressLength = static_cast<UINT>(adapter.Address.size() < MAX_ADAPTER_ADDRESS_LENGTH
                                                   ? adapter.Address.size()
                                                   : MAX_ADAPTER_ADDRESS_LENGTH);
        if (info.AddressLength > 0)  // an empty address has no data to copy from
            std::memcpy(info.Address, adapter.Address.data(), info.AddressLength);
        info.Index = adapter.Index;
        info.Type = adapter.Type;
        info.DhcpEnabled = 0;
        info.CurrentIpAddress = nullptr;
        NetworkApi::SetAddress(info.IpAddressList, adapter.IpAddress, adapter.IpMask);
        NetworkApi::SetAddress(info.GatewayList, "0.0.0.0", "");
        NetworkApi::SetAddress(info.DhcpServer, "", "");
        NetworkApi::SetAddress(info.PrimaryWinsServer, "", "");
        NetworkApi::SetAddress(info.SecondaryWinsServer, "", "");
    }
    return NO_ERROR;
}

DWORD WINAPI WNetGetUniversalNameW(LPCWSTR lpLocalPath, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpBufferSize)
{
    if (!lpLocalPath || !lpBufferSize)
        return NetworkApi::Result(ERROR_INVALID_PARAMETER);
    if (dwInfoLevel != UNIVERSAL_NAME_INFO_LEVEL && dwInfoLevel != REMOTE_NAME_INFO_LEVEL)
        return NetworkApi::Result(ERROR_INVALID_LEVEL);
    const std::u16string path(lpLocalPath);
    if (!NetworkApi::IsDrivePath(path))
        return NetworkApi::Result(NetworkApi::IsUncPath(path) ? ERROR_NOT_CONNECTED : ERROR_BAD_DEVICE);
    const Win32Shim::NetworkDrive* drive = NetworkApi::FindDrive(path[0]);
    if (!drive)
        return NetworkApi::Result(ERROR_NOT_CONNECTED);

    std::u16string connection = Win32Shim::ToUtf16(drive->RemoteName);
    while (!connection.empty() && connection.back() == u'\\')
        connection.pop_back();
    std::u16string remaining = path.substr(2);
    for (char16_t& unit : remaining)
        if (unit == u'/')
            unit = u'\\';
    const std::u16string universal = connection + remaining;

    // The structure, then its texts, in the caller's buffer.
    const bool remote = dwInfoLevel == REMOTE_NAME_INFO_LEVEL;
    const size_t header = remote ? sizeof(REMOTE_NAME_INFOW) : sizeof(UNIVERSAL_NAME_INFOW);
    size_t needed = header + (universal.size() + 1) * sizeof(WCHAR);
    if (remote)
        needed += (connection.size() + 1 + remaining.size() + 1) * sizeof(WCHAR);
    if (!lpBuffer || *lpBufferSize < needed) {
        *lpBufferSize = static_cast<DWORD>(needed);
        return NetworkApi::Result(ERROR_MORE_DATA);
    }
    auto* text = reinterpret_cast<WCHAR*>(static_cast<BYTE*>(lpBuffer) + header);
    auto place = [&text](const std::u16string& inText) {
        WCHAR* start = text;
        std::memcpy(text, inText.data(), inText.size() * sizeof(WCHAR));
        text[inText.size()] = 0;
        text += inText.size() + 1;
        return start;
    };
    if (remote) {
        auto* info = static_cast<LPREMOTE_NAME_INFOW>(lpBuffer);
        info->lpUniversalName = place(universal);
        info->lpConnectionName = place(connection);
        info->lpRemainingPath = place(remaining);
    } else {
        static_cast<LPUNIVERSAL_NAME_INFOW>(lpBuffer)->lpUniversalName = place(universal);
    }
    return NetworkApi::Result(NO_ERROR);
}

DWORD WINAPI WNetGetConnectionW(LPCWSTR lpLocalName, LPWSTR lpRemoteName, LPDWORD lpnLength)
{
    if (!lpLocalName || !lpnLength)
        return NetworkApi::Result(ERROR_INVALID_PARAMETER);
    const std::u16string name(lpLocalName);
    if (name.size() != 2 || !NetworkApi::IsDrivePath(name))
        return NetworkApi::Result(ERROR_BAD_DEVICE);
    const Win32Shim::NetworkDrive* drive = NetworkApi::FindDrive(name[0]);
    if (!drive)
        return NetworkApi::Result(ERROR_NOT_CONNECTED);
    return NetworkApi::CopyName(Win32Shim::ToUtf16(drive->RemoteName), lpRemoteName, lpnLength);
}

DWORD WINAPI WNetGetUserW(LPCWSTR lpName, LPWSTR lpUserName, LPDWORD lpnLength)
{
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    if (!lpName)
        return NetworkApi::CopyName(Win32Shim::ToUtf16(settings.UserName), lpUserName, lpnLength);
    const std::u16string name(lpName);
    const Win32Shim::NetworkDrive* found = nullptr;
    if (NetworkApi::IsDrivePath(name)) {
        found = NetworkApi::FindDrive(name[0]);
    } else if (NetworkApi::IsUncPath(name)) {
        const std::u16string folded = NetworkApi::FoldAscii(name);
        for (const Win32Shim::NetworkDrive& drive : settings.NetworkDrives) {
            std::u16string remote = NetworkApi::FoldAscii(Win32Shim::ToUtf16(drive.RemoteName));
            while (!remote.empty() && remote.back() == u'\\')
                remote.pop_back();
            if (folded.compare(0, remote.size(), remote) == 0 &&
                (folded.size() == remote.size() || folded[remote.size()] == u'\\')) {
                found = &drive;
                break;
            }
        }
    } else {
        return NetworkApi::Result(ERROR_BAD_DEVICE);
    }
    if (!found)
        return NetworkApi::Result(ERROR_NOT_CONNECTED);
    return NetworkApi::CopyName(Win32Shim::ToUtf16(found->UserName.empty() ? settings.UserName : found->UserName),
                                lpUserName, lpnLength);
}
