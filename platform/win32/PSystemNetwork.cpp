// PSystem: the hardware addresses of the network adapters, the computer's and
// the user's names.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "io/GUnicodeEncoding.h"

#include <windows.h>
#include <iphlpapi.h>
#include "platform/GMutexLocker.h"
#include "platform/win32/PSystem.h"

namespace {
namespace PSystemNetworkLocal {

// The buffer GetAdaptersInfo fills. A record is larger here than on 32-bit
// Windows (its links are 64-bit pointers), so fewer adapters fit.
const uint32_t cAdapterBufferSize = 20736;
const int32_t cAddressLength = 6;

// The names of at most 255 characters and their NUL.
const DWORD cNameCapacity = 256;

// The hardware addresses, read once per process and kept until it ends.
struct EtherCache {
    GMutex fFillLock;  // held while the first caller fills the table
    std::atomic<bool> fFilled{false};
    GTable<GBuffer> fAddresses;
};

EtherCache& TheEtherCache()
{
    static EtherCache cache;
    return cache;
}

// Reads the adapter list into the cache; false when the system cannot give it.
bool FillEtherCache(EtherCache& ioCache)
{
    // uint64_t units keep the records aligned for their pointers.
    std::unique_ptr<uint64_t[]> buffer(new uint64_t[cAdapterBufferSize / sizeof(uint64_t)]);
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    ULONG size = cAdapterBufferSize;
    if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS)
        return false;
    for (const IP_ADAPTER_INFO* adapter = first; adapter; adapter = adapter->Next)
        if (adapter->Type == MIB_IF_TYPE_ETHERNET || adapter->Type == IF_TYPE_IEEE80211)
            ioCache.fAddresses.Append(GBuffer(adapter->Address, cAddressLength));
    return true;
}

// The address as "00:1a:2b:3c:4d:5eN": M marks the first five bytes 'D',
// 'E', 'S', 'T', 0.
GString FormatEtherAddress(const GBuffer& inAddress)
{
    unsigned char bytes[cAddressLength] = {};
    std::memcpy(bytes, inAddress.GetPtr(),
                inAddress.GetLength() < cAddressLength ? inAddress.GetLength() : cAddressLength);
    const bool marked = bytes[0] == 'D' && bytes[1] == 'E' && bytes[2] == 'S' && bytes[3] == 'T' && bytes[4] == 0;
    char text[32];
    std::snprintf(text, sizeof(text),
                  marked ? "%02x:%02x:%02x:%02x:%02x:%02xM" : "%02x:%02x:%02x:%02x:%02x:%02xN", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return GString(text);
}

GString UnicodeText(const WCHAR* inUnits, DWORD inLength)
{
    return GString(reinterpret_cast<const unsigned char*>(inUnits), static_cast<int32_t>(inLength * 2),
                   GUnicodeEncoding::GetInstance(), false);
}

}  // namespace PSystemNetworkLocal
}  // namespace

bool PSystem::GetEtherAddress(GTable<GBuffer>& outAddresses)
{
    namespace L = PSystemNetworkLocal;
    L::EtherCache& cache = L::TheEtherCache();
    if (!cache.fFilled.load(std::memory_order_acquire)) {
        GMutexLocker locker(cache.fFillLock);
        if (!cache.fFilled.load(std::memory_order_relaxed)) {
            if (!L::FillEtherCache(cache)) {
                cache.fAddresses.RemoveAll();  // nothing half-read stays
                return false;
            }
            cache.fFilled.store(true, std::memory_order_release);
        }
    }
    // After the fill the table is only read.
    if (&outAddresses != &cache.fAddresses)
        outAddresses = cache.fAddresses;
    return true;
}

bool PSystem::GetEtherAddress(GTable<GString>& outAddresses)
{
    outAddresses.RemoveAll();
    GTable<GBuffer> addresses;
    const bool result = GetEtherAddress(addresses);
    for (int32_t index = 0; index < addresses.GetCount(); ++index)
        outAddresses.Append(PSystemNetworkLocal::FormatEtherAddress(addresses[index]));
    return result;
}

bool PSystem::GetNetworkName(GString& outName)
{
    WCHAR name[PSystemNetworkLocal::cNameCapacity];
    DWORD size = PSystemNetworkLocal::cNameCapacity;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        outName.Clear();
        return false;
    }
    // On success the size is the length without the NUL.
    outName = PSystemNetworkLocal::UnicodeText(name, size);
    return true;
}

bool PSystem::GetLogonName(GString& outName)
{
    WCHAR name[PSystemNetworkLocal::cNameCapacity];
    DWORD size = PSystemNetworkLocal::cNameCapacity;
    if (!GetUserNameW(name, &size)) {
        outName.Clear();
        return false;
    }
    // This size counts the NUL.
    if (size > 0 && name[size - 1] == 0)
        --size;
    outName = PSystemNetworkLocal::UnicodeText(name, size);
    return true;
}

bool PSystem::GetDisplayName(GString& outName)
{
    ULONG size = 0;
    if (GetUserNameExW(NameDisplay, nullptr, &size) || GetLastError() != ERROR_MORE_DATA || size == 0)
        return false;
    std::unique_ptr<WCHAR[]> name(new WCHAR[size]);
    if (!GetUserNameExW(NameDisplay, name.get(), &size))
        return false;
    // On success the size is the length without the NUL.
    outName = PSystemNetworkLocal::UnicodeText(name.get(), size);
    return true;
}
