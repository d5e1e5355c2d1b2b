// Network adapters and network connections of the layer.
#include <gtest/gtest.h>

#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"

namespace {

// Follows a caller's path through GetAdaptersInfo: ask for the size, fill a buffer, walk the Next
// chain. The last part covers a buffer that is too small, a missing size and an empty list.
TEST(NetworkAdapters, ListsTheAdaptersOfTheSettingsInOrder)
{
    // The records hold pointers, so they are larger than on 32-bit Windows.
    EXPECT_EQ(sizeof(IP_ADAPTER_INFO), 704u);

    SettingsTestSupport::SettingsScope settings;
    // The loopback adapter has an empty hardware address, and the third has nine bytes, one more
    // than a record can hold.
    settings->NetworkAdapters = {
        {"{LOOP}", "Loopback", MIB_IF_TYPE_LOOPBACK, {}, "127.0.0.1", "255.0.0.0", 1},
        {"{WIFI}", "Wireless", IF_TYPE_IEEE80211, {0x44, 0x45, 0x53, 0x54, 0x00, 0x07}, "10.1.2.3", "255.255.0.0", 3},
        {"{ETH}", "Ethernet", MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81},
         "192.168.0.9", "255.255.255.0", 7},
    };
    // Apply() follows each edit of the settings, before the calls that are meant to see it.
    settings.Apply();

    // A null buffer with size 0 is the size query: it fails with ERROR_BUFFER_OVERFLOW and stores
    // the need, 3 * 704 = 2112 bytes.
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO));
    // The system's fixed buffer of 20,736 bytes holds them.
    std::vector<BYTE> buffer(20736);
    // The size is both input and output. It still holds 2112 from the query, so it is set to the
    // real capacity again.
    size = static_cast<ULONG>(buffer.size());
    auto* first = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    ASSERT_EQ(GetAdaptersInfo(first, &size), static_cast<DWORD>(NO_ERROR));
    std::vector<std::string> names;
    for (PIP_ADAPTER_INFO adapter = first; adapter; adapter = adapter->Next)
        names.push_back(adapter->AdapterName);
    EXPECT_EQ(names, (std::vector<std::string>{"{LOOP}", "{WIFI}", "{ETH}"}));
    const IP_ADAPTER_INFO& wifi = *first->Next;
    EXPECT_EQ(wifi.Type, static_cast<UINT>(IF_TYPE_IEEE80211));
    EXPECT_EQ(wifi.AddressLength, 6u);
    // The address has a zero byte at index 4, so it is compared by length and not as a string.
    EXPECT_EQ(std::memcmp(wifi.Address, "DEST\0\x07", 6), 0);
    EXPECT_STREQ(wifi.IpAddressList.IpAddress.String, "10.1.2.3");
    EXPECT_EQ(wifi.Index, 3u);
    const IP_ADAPTER_INFO& ethernet = *wifi.Next;
    EXPECT_EQ(ethernet.AddressLength, 8u);  // at most MAX_ADAPTER_ADDRESS_LENGTH bytes
    // Index 7 is the last byte kept; the ninth byte, 0x81, is cut off.
    EXPECT_EQ(ethernet.Address[7], 0x70);
    EXPECT_EQ(ethernet.Next, nullptr);

    // Room for two of the three records fails as a whole; the call does not count a shortened list
    // as success.
    size = static_cast<ULONG>(2 * sizeof(IP_ADAPTER_INFO));
    EXPECT_EQ(GetAdaptersInfo(first, &size), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(GetAdaptersInfo(first, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    settings->NetworkAdapters.clear();
    settings.Apply();
    // The full capacity is given again, so the error can only come from the empty list.
    size = static_cast<ULONG>(buffer.size());
    EXPECT_EQ(GetAdaptersInfo(first, &size), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST(NetworkConnections, LocalDrivesAreNotConnected)
{
    std::vector<BYTE> buffer(2);
    // One byte could hold no result, yet the expected error is about the connection: the drive is
    // judged before the size.
    DWORD size = 1;
    EXPECT_EQ(WNetGetUniversalNameW(u"C:\\dir\\a.pdf", UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(WNetGetUniversalNameW(u"\\\\srv\\share\\x", UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
    // A path with neither a drive letter nor a share is a bad device, not an unconnected one.
    EXPECT_EQ(WNetGetUniversalNameW(u"relative", UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(ERROR_BAD_DEVICE));
    char16_t name[64];
    DWORD length = 64;
    EXPECT_EQ(WNetGetConnectionW(u"C:", name, &length), static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(WNetGetUserW(u"C:", name, &length), static_cast<DWORD>(ERROR_NOT_CONNECTED));
}

TEST(NetworkConnections, ConnectedDrivesGiveTheirNetworkNames)
{
    SettingsTestSupport::SettingsScope settings;
    settings->NetworkDrives = {{'Q', "\\\\srv\\share", "remote.user"}};
    settings.Apply();

    // The size first, in a buffer of two bytes that says it holds one.
    std::vector<BYTE> buffer(2);
    DWORD size = 1;
    // The drive was set as 'Q', so its letter matches without regard to case.
    ASSERT_EQ(WNetGetUniversalNameW(u"q:\\dir\\a.pdf", UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    const std::u16string expected = u"\\\\srv\\share\\dir\\a.pdf";
    // One pointer (8 bytes) and 21 characters with their NUL (44 bytes) make 52.
    EXPECT_EQ(size, sizeof(UNIVERSAL_NAME_INFOW) + (expected.size() + 1) * 2);
    buffer.resize(size * 2);
    size *= 2;
    ASSERT_EQ(WNetGetUniversalNameW(u"q:\\dir\\a.pdf", UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(reinterpret_cast<LPUNIVERSAL_NAME_INFOW>(buffer.data())->lpUniversalName), expected);

    buffer.assign(1024, 0);
    size = 1024;
    ASSERT_EQ(WNetGetUniversalNameW(u"Q:\\dir", REMOTE_NAME_INFO_LEVEL, buffer.data(), &size),
              static_cast<DWORD>(NO_ERROR));
    const auto* remote = reinterpret_cast<LPREMOTE_NAME_INFOW>(buffer.data());
    EXPECT_EQ(std::u16string(remote->lpConnectionName), u"\\\\srv\\share");
    EXPECT_EQ(std::u16string(remote->lpRemainingPath), u"\\dir");
    // Level 3 is neither of the two levels used above.
    EXPECT_EQ(WNetGetUniversalNameW(u"Q:\\dir", 3, buffer.data(), &size), static_cast<DWORD>(ERROR_INVALID_LEVEL));

    char16_t name[64];
    DWORD length = 0;
    ASSERT_EQ(WNetGetConnectionW(u"Q:", nullptr, &length), static_cast<DWORD>(ERROR_MORE_DATA));
    // The 11 characters of the share and the NUL. The next call passes this 12 as its capacity, so
    // an exact fit must succeed.
    EXPECT_EQ(length, 12u);
    ASSERT_EQ(WNetGetConnectionW(u"Q:", name, &length), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(name), u"\\\\srv\\share");
    // WNetGetConnectionW takes the bare "Q:" only, while WNetGetUserW below also accepts "Q:\".
    EXPECT_EQ(WNetGetConnectionW(u"Q:\\", name, &length), static_cast<DWORD>(ERROR_BAD_DEVICE));

    length = 0;
    ASSERT_EQ(WNetGetUserW(u"Q:\\", nullptr, &length), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(length, 12u);
    ASSERT_EQ(WNetGetUserW(u"Q:\\", name, &length), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(name), u"remote.user");
    length = 64;
    // A share path finds the connection too, despite its different case and the extra folder.
    ASSERT_EQ(WNetGetUserW(u"\\\\SRV\\Share\\sub", name, &length), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(name), u"remote.user");
    length = 64;
    // A null name asks for the user of the process, which comes from the settings and not from a
    // connection.
    ASSERT_EQ(WNetGetUserW(nullptr, name, &length), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(name), Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName));
}

}  // namespace
