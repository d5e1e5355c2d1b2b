// Host defaults of the layer's system settings, read from /sys, /proc, the
// account database and the zone files, and the settings' environment forms.
#include "SystemHost.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "FolderListing.h"
#include "SettingNumbers.h"
#include "SystemTime.h"

namespace Win32Shim {
namespace SystemHost {

// File-local: the layer's sources are compiled together.
namespace HostProbe {

std::string ReadFirstLine(const std::string& inPath)
{
    std::ifstream file(inPath);
    std::string line;
    std::getline(file, line);
    return line;
}

bool Exists(const std::string& inPath)
{
    struct stat info;
    return stat(inPath.c_str(), &info) == 0;
}

std::vector<BYTE> ParseHardwareAddress(const std::string& inText)
{
    std::vector<BYTE> result;
    std::istringstream in(inText);
    std::string part;
    while (std::getline(in, part, ':') && result.size() < 8)
        result.push_back(static_cast<BYTE>(std::strtoul(part.c_str(), nullptr, 16)));
    return result;
}

void FindIPv4(const std::string& inInterface, std::string& outAddress, std::string& outMask)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || inInterface != entry->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text)))
            outAddress = text;
        if (entry->ifa_netmask &&
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr, text, sizeof(text)))
            outMask = text;
        break;
    }
    freeifaddrs(list);
}

// The POSIX rule at the end of a zone file of version 2 or later: the text
// between the last two line feeds.
std::string ZoneFileRule(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    if (!file)
        return std::string();
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' || data.back() != '\n')
        return std::string();
    const size_t start = data.rfind('\n', data.size() - 2);
    if (start == std::string::npos)
        return std::string();
    return data.substr(start + 1, data.size() - start - 2);
}

std::string Escape(const std::string& inText)
{
    std::string result;
    for (char c : inText) {
        if (c == '%' || c == ',' || c == ';') {
            char buffer[4];
            std::snprintf(buffer, sizeof(buffer), "%%%02X", static_cast<unsigned char>(c));
            result += buffer;
        } else {
            result += c;
        }
    }
    return result;
}

std::string Unescape(const std::string& inText)
{
    std::string result;
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] == '%' && i + 2 < inText.size()) {
            result += static_cast<char>(std::strtoul(inText.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += inText[i];
        }
    }
    return result;
}

std::vector<std::string> Split(const std::string& inText, char inSeparator)
{
    std::vector<std::string> result;
    if (inText.empty())
        return result;
    size_t start = 0;
    while (true) {
        const size_t end = inText.find(inSeparator, start);
        result.push_back(inText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return result;
        start = end + 1;
    }
}

std::string HexBytes(const std::vector<BYTE>& inBytes)
{
    std::string result;
    char buffer[3];
    for (BYTE b : inBytes) {
        std::snprintf(buffer, sizeof(buffer), "%02x", b);
        result += buffer;
    }
    return result;
}

// Pairs of hexadecimal digits as bytes; false for anything else.
bool ReadHexBytes(const std::string& inText, std::vector<BYTE>& outBytes)
{
    if (inText.size() % 2 != 0)
        return false;
    std::vector<BYTE> result;
    for (size_t i = 0; i < inText.size(); i += 2) {
        BYTE value = 0;
        const std::from_chars_result read = std::from_chars(inText.data() + i, inText.data() + i + 2, value, 16);
        if (read.ec != std::errc() || read.ptr != inText.data() + i + 2)
            return false;
        result.push_back(value);
    }
    outBytes = result;
    return true;
}

// "2400.000" of /proc/cpuinfo, rounded: a point whatever the locale of the process.
unsigned MegaHertzOf(const std::string& inText)
{
    double megaHertz = 0;
    std::from_chars(inText.data(), inText.data() + inText.size(), megaHertz);
    return static_cast<unsigned>(megaHertz + 0.5);
}

}  // namespace HostProbe

std::vector<NetworkAdapter> Adapters()
{
    std::vector<NetworkAdapter> result;
    const std::string base = "/sys/class/net/";
    std::vector<std::pair<DWORD, std::string>> interfaces;
    if (FolderListing folder{base.c_str()}) {
        while (dirent* entry = folder.Next()) {
            const std::string interface = entry->d_name;
            if (interface == "." || interface == "..")
                continue;
            const DWORD index = static_cast<DWORD>(
                std::strtoul(HostProbe::ReadFirstLine(base + interface + "/ifindex").c_str(), nullptr, 10));
            interfaces.emplace_back(index, interface);
        }
    }
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& entry : interfaces) {
        const std::string folder = base + entry.second;
        // ARPHRD_ETHER (1) covers wired and wireless Ethernet-framed interfaces.
        if (HostProbe::ReadFirstLine(folder + "/type") != "1")
            continue;
        NetworkAdapter adapter;
        adapter.Name = entry.second;
        adapter.Index = entry.first;
        const bool wireless = HostProbe::Exists(folder + "/wireless") || HostProbe::Exists(folder + "/phy80211");
        adapter.Type = wireless ? 71 : 6;
        adapter.Description = std::string(wireless ? "Wireless" : "Ethernet") + " adapter " + entry.second;
        adapter.Address = HostProbe::ParseHardwareAddress(HostProbe::ReadFirstLine(folder + "/address"));
        HostProbe::FindIPv4(entry.second, adapter.IpAddress, adapter.IpMask);
        result.push_back(adapter);
    }
    return result;
}

std::string DisplayName()
{
    if (passwd* entry = getpwuid(getuid())) {
        std::string name = entry->pw_gecos ? entry->pw_gecos : "";
        name = name.substr(0, name.find(','));
        return name.empty() ? std::string(entry->pw_name) : name;
    }
    return std::string();
}

DWORD ProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<DWORD>(count) : 1;
}

std::string TimeZone()
{
    // As the C library reads TZ: an empty value is UTC; a leading ':' is
    // dropped; the zone file the rest names (a path, or a name below TZDIR or
    // the zone folder; nothing: /etc/localtime) when there is one, else the
    // rest as a rule, which may hold '/' in its transition times
    // ("CET-1CEST,M3.5.0,M10.5.0/3"); UTC when it is none either.
    const char* variable = std::getenv("TZ");
    if (variable && !*variable)
        return "UTC0";
    const std::string name = !variable ? std::string() : variable[0] == ':' ? variable + 1 : variable;
    const char* zoneFolder = std::getenv("TZDIR");
    const std::string file =
        name.empty()     ? std::string("/etc/localtime")
        : name[0] == '/' ? name
                         : std::string(zoneFolder && *zoneFolder ? zoneFolder : "/usr/share/zoneinfo") + "/" + name;
    const std::string rule = HostProbe::ZoneFileRule(file);
    if (!rule.empty())
        return rule;
    SystemTime::Zone zone;
    return !name.empty() && SystemTime::ParseZone(name, zone) ? name : std::string("UTC0");
}

bool UserIsAdmin()
{
    return geteuid() == 0;
}

Processor ProcessorInfo()
{
    Processor result;
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty())
            break;  // the first processor is enough
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (key == "model name")
            result.Name = value;
        else if (key == "vendor_id")
            result.Vendor = value;
        else if (key == "cpu family")
            result.Family = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "model")
            result.Model = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "stepping")
            result.Stepping = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "cpu MHz")
            result.MegaHertz = HostProbe::MegaHertzOf(value);
    }
    if (result.Name.empty())
        result.Name = "Processor";
    if (result.Vendor.empty())
        result.Vendor = "GenuineIntel";
    return result;
}

std::string EncodeAdapters(const std::vector<NetworkAdapter>& inAdapters)
{
    std::string result;
    for (const NetworkAdapter& adapter : inAdapters) {
        if (!result.empty())
            result += ';';
        result += HostProbe::Escape(adapter.Name) + ',' + HostProbe::Escape(adapter.Description) + ',' +
            std::to_string(adapter.Type) + ',' + HostProbe::HexBytes(adapter.Address) + ',' +
            HostProbe::Escape(adapter.IpAddress) + ',' + HostProbe::Escape(adapter.IpMask) + ',' +
            std::to_string(adapter.Index);
    }
    return result;
}

bool DecodeAdapters(const std::string& inText, std::vector<NetworkAdapter>& outAdapters)
{
    std::vector<NetworkAdapter> result;
    for (const std::string& entry : HostProbe::Split(inText, ';')) {
        const std::vector<std::string> fields = HostProbe::Split(entry, ',');
        NetworkAdapter adapter;
        if (fields.size() != 7 || !ReadSettingNumber<UINT>(fields[2], 0, 0xFFFFFFFFu, adapter.Type) ||
            !HostProbe::ReadHexBytes(fields[3], adapter.Address) ||
            !ReadSettingNumber<DWORD>(fields[6], 0, 0xFFFFFFFFu, adapter.Index))
            return false;
        adapter.Name = HostProbe::Unescape(fields[0]);
        adapter.Description = HostProbe::Unescape(fields[1]);
        adapter.IpAddress = HostProbe::Unescape(fields[4]);
        adapter.IpMask = HostProbe::Unescape(fields[5]);
        result.push_back(adapter);
    }
    outAdapters = result;
    return true;
}

std::string EncodeDrives(const std::vector<NetworkDrive>& inDrives)
{
    std::string result;
    for (const NetworkDrive& drive : inDrives) {
        if (!result.empty())
            result += ';';
        result += std::string(1, drive.Letter) + ',' + HostProbe::Escape(drive.RemoteName) + ',' +
            HostProbe::Escape(drive.UserName);
    }
    return result;
}

std::vector<NetworkDrive> DecodeDrives(const std::string& inText)
{
    std::vector<NetworkDrive> result;
    for (const std::string& entry : HostProbe::Split(inText, ';')) {
        const std::vector<std::string> fields = HostProbe::Split(entry, ',');
        if (fields.size() != 3 || fields[0].size() != 1)
            continue;
        result.push_back({fields[0][0], HostProbe::Unescape(fields[1]), HostProbe::Unescape(fields[2])});
    }
    return result;
}

std::string EncodeMemory(const MemoryStatus& inMemory)
{
    return std::to_string(inMemory.TotalPhys) + ',' + std::to_string(inMemory.AvailPhys) + ',' +
        std::to_string(inMemory.TotalPageFile) + ',' + std::to_string(inMemory.AvailPageFile) + ',' +
        std::to_string(inMemory.TotalVirtual) + ',' + std::to_string(inMemory.AvailVirtual);
}

bool DecodeMemory(const std::string& inText, MemoryStatus& outMemory)
{
    MemoryStatus result;
    const std::vector<std::string> fields = HostProbe::Split(inText, ',');
    if (fields.size() != 6)
        return false;
    ULONGLONG* targets[] = {&result.TotalPhys, &result.AvailPhys, &result.TotalPageFile,
                            &result.AvailPageFile, &result.TotalVirtual, &result.AvailVirtual};
    for (size_t i = 0; i < 6; ++i)
        if (!ReadSettingNumber<ULONGLONG>(fields[i], 0, ~ULONGLONG(0), *targets[i]))
            return false;
    outMemory = result;
    return true;
}

}  // namespace SystemHost
}  // namespace Win32Shim
