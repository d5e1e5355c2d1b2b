// Time-based unique identifiers: node and clock sequence, the 16-byte layout
// and its hexadecimal form.
#include "core/GUniqueID.h"

#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/GRandom.h"
#include "io/GHexSupport.h"

namespace GUniqueIDLocal {

// 100-ns intervals from 15 October 1582 (the identifiers' epoch) to
// 1 January 1601 (the system clock's).
constexpr uint64_t cEpochDifference = 5748192000000000ull;

// The adapter list is asked for in a buffer of this many bytes; a list that
// does not fit counts as no list.
constexpr ULONG cAdapterBufferSize = 20736;

constexpr UINT cEthernetType = MIB_IF_TYPE_ETHERNET;
constexpr UINT cWirelessType = IF_TYPE_IEEE80211;

// The hardware address of the first Ethernet or wireless adapter, cut to 6
// bytes. False when the adapter list cannot be had or has no such adapter.
bool GetFirstEtherAddress(unsigned char outAddress[GUniqueID::cNodeLength])
{
    // The records hold pointers: the buffer is allocated in 8-byte words so
    // that they are aligned.
    std::unique_ptr<uint64_t[]> words(new uint64_t[cAdapterBufferSize / sizeof(uint64_t)]);
    ULONG size = cAdapterBufferSize;
    PIP_ADAPTER_INFO list = reinterpret_cast<PIP_ADAPTER_INFO>(words.get());
    if (GetAdaptersInfo(list, &size) != NO_ERROR)
        return false;
    for (PIP_ADAPTER_INFO adapter = list; adapter != nullptr; adapter = adapter->Next) {
        if (adapter->Type == cEthernetType || adapter->Type == cWirelessType) {
            // Six bytes whatever the address length says (the record's
            // address field has room for eight).
            std::memcpy(outAddress, adapter->Address, GUniqueID::cNodeLength);
            return true;
        }
    }
    return false;
}

// The system clock as a timestamp of the identifiers' epoch.
uint64_t GetTimestamp()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t fileTime = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return fileTime + cEpochDifference;
}

}  // namespace GUniqueIDLocal

GUniqueID::GUniqueID() : fClockSequence(0), fLastTime(0)
{
    // The random node and clock sequence must differ between processes: the
    // generator is seeded once per process before the first draw (unless it
    // was seeded through GRandom before).
    static const bool sSeeded = (GRandom::InitPerProcess(), true);
    (void)sSeeded;
    unsigned char node[cNodeLength];
    if (!GUniqueIDLocal::GetFirstEtherAddress(node)) {
        for (unsigned char& byte : node)
            byte = static_cast<unsigned char>(std::rand() & 0xFF);
    }
    node[0] |= 0x80;
    fNode.Set(node, cNodeLength);
    fClockSequence = static_cast<uint32_t>(std::rand()) & 0xFFFF;
}

GUniqueID::~GUniqueID() = default;

void GUniqueID::GetBin(GBuffer& outID)
{
    const uint64_t time = GUniqueIDLocal::GetTimestamp();
    // A clock that has not moved on since the last identifier (the same tick,
    // or set back) would repeat a timestamp already used: the clock sequence
    // steps on instead.
    if (time <= fLastTime)
        fClockSequence = (fClockSequence + 1) & 0xFFFF;
    fLastTime = time;

    unsigned char id[cBinLength];
    const uint32_t low = static_cast<uint32_t>(time);
    const uint32_t middle = static_cast<uint32_t>(time >> 32) & 0xFFFF;
    const uint32_t high = static_cast<uint32_t>(time >> 48) & 0xFFFF;
    id[0] = static_cast<unsigned char>(low >> 24);
    id[1] = static_cast<unsigned char>(low >> 16);
    id[2] = static_cast<unsigned char>(low >> 8);
    id[3] = static_cast<unsigned char>(low);
    id[4] = static_cast<unsigned char>(middle >> 8);
    id[5] = static_cast<unsigned char>(middle);
    id[6] = static_cast<unsigned char>(((high >> 8) & 0x0F) | 0x10);
    id[7] = static_cast<unsigned char>(high);
    id[8] = static_cast<unsigned char>(((fClockSequence >> 8) & 0xFF) | 0x80);
    id[9] = static_cast<unsigned char>(fClockSequence);
    std::memcpy(id + 10, fNode.GetRawData(), cNodeLength);
    outID.Set(id, cBinLength);
}

void GUniqueID::GetHex(GBuffer& outHex)
{
    GBuffer id;
    GetBin(id);
    outHex.Clear();
    GHexSupport::SetToHexBuffer(id, outHex);
}
