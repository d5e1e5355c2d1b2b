// The registry functions of the Windows layer in one process: keys, values,
// sizes, enumeration, deletion, access rights and the seeded contents.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"

namespace {

// The data of a text value: its UTF-16 units, then a zero unit unless
// inTerminated is false.
std::vector<BYTE> TextValueBytes(const std::u16string& inText, bool inTerminated = true)
{
    std::vector<BYTE> data(reinterpret_cast<const BYTE*>(inText.data()),
                           reinterpret_cast<const BYTE*>(inText.data() + inText.size()));
    if (inTerminated) {
        data.push_back(0);
        data.push_back(0);
    }
    return data;
}

// A scratch key below HKEY_CURRENT_USER\Software, removed afterwards.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::u16string name = u"Software\\ShimRegistryTest";
        RegDeleteTreeW(HKEY_CURRENT_USER, name.c_str());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fKey,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(fKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ShimRegistryTest");
    }

    HKEY fKey = nullptr;
};

std::u16string QueryText(HKEY inKey, const char16_t* inName)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(inKey, inName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return u"<missing>";
    std::vector<BYTE> data(size);
    RegQueryValueExW(inKey, inName, nullptr, &type, data.data(), &size);
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / 2);
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

TEST(RegistrySeed, HoldsTheValuesTheSystemReads)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    DWORD major = 0, size = sizeof(major), type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "CurrentMajorVersionNumber", nullptr, &type, reinterpret_cast<BYTE*>(&major),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(major, Win32Shim::GetSettings().OsMajorVersion);
    EXPECT_EQ(QueryText(key, u"CurrentVersion"), u"6.3");
    RegCloseKey(key);

    // The processor name, as the system reads it.
    char16_t name[128] = {};
    DWORD nameSize = sizeof(name);
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                           u"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &nameSize),
              ERROR_SUCCESS);
    EXPECT_GT(nameSize, 2u);

    // A file-type description: the extension names the class, the class
    // holds the description.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, nullptr), u"txtfile");
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"TXTFILE", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(key, u""), u"Text Document");
    RegCloseKey(key);
    // The classes root is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.txt", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, CreatesOpensAndReportsDisposition)
{
    HKEY sub = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(fKey, u"A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyExW(fKey, u"a\\b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(sub);

    // Names ignore case but keep the case they were made with.
    ASSERT_EQ(RegOpenKeyExW(fKey, u"a\\B", 0, KEY_READ, &sub), ERROR_SUCCESS);
    char16_t name[16];
    DWORD length = 16;
    ASSERT_EQ(RegEnumKeyExW(sub, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"C");
    RegCloseKey(sub);

    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(fKey, u"A\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    // An empty sub-key opens the key itself.
    ASSERT_EQ(RegOpenKeyExW(fKey, u"", 0, KEY_READ, &sub), ERROR_SUCCESS);
    EXPECT_NE(sub, fKey);
    RegCloseKey(sub);
}

TEST_F(RegistryTest, RefusesBadPathsHandlesAndTopLevelKeys)
{
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(fKey, u"\\lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExW(fKey, u"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExW(fKey, std::u16string(256, u'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"NewHive", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345678)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(nullptr, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined key does nothing.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
}

TEST_F(RegistryTest, ValuesOfEveryTypeReadBackAsStored)
{
    const uint64_t qword = 0x0102030405060708ull;
    const DWORD dword = 0xCAFEF00D;
    const struct {
        const char16_t* Name;
        DWORD Type;
        std::vector<BYTE> Data;
    } cases[] = {
        {u"Text", REG_SZ, TextValueBytes(u"Hello")},
        {u"Unterminated", REG_SZ, TextValueBytes(u"abc", false)},
        {u"Expandable", REG_EXPAND_SZ, TextValueBytes(u"%SystemRoot%\\x")},
        {u"List", REG_MULTI_SZ, TextValueBytes(std::u16string(u"a\0b\0", 4))},
        {u"Number", REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&dword),
                                                  reinterpret_cast<const BYTE*>(&dword) + 4)},
        {u"Big", REG_QWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&qword),
                                               reinterpret_cast<const BYTE*>(&qword) + 8)},
        {u"Bytes", REG_BINARY, {0, 1, 2, 0xFF, 0x25, '\t', '\n'}},
        {u"Nothing", REG_NONE, {}},
        {u"Odd", REG_SZ, {'a', 0, 'b'}},
        {u"Tab\tand\\%", 0x12345, {9}},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(fKey, c.Name, 0, c.Type, c.Data.data(), static_cast<DWORD>(c.Data.size())),
                  ERROR_SUCCESS);
    // Read through a second handle, so the values come from the registry file.
    HKEY other = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ShimRegistryTest", 0, KEY_READ, &other), ERROR_SUCCESS);
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExW(other, c.Name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.Type);
        ASSERT_EQ(size, c.Data.size());
        std::vector<BYTE> data(size + 1, 0xEE);
        ASSERT_EQ(RegQueryValueExW(other, c.Name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        data.resize(size);
        EXPECT_EQ(data, c.Data);
    }
    RegCloseKey(other);
}

TEST_F(RegistryTest, SizeQueriesAndSmallBuffers)
{
    const std::vector<BYTE> data = TextValueBytes(u"twelve chars");  // 26 bytes
    ASSERT_EQ(RegSetValueExW(fKey, u"", 0, REG_SZ, data.data(), 26), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(fKey, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 26u);
    BYTE small[10];
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(fKey, nullptr, nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 26u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(RegQueryValueExW(fKey, u"absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(fKey, nullptr, nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
    // A value name ignores case.
    ASSERT_EQ(RegSetValueExW(fKey, u"Mixed", 0, REG_BINARY, data.data(), 2), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(fKey, u"MIXED", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
}

TEST_F(RegistryTest, AnsiFormsConvertStringData)
{
    // Text written by the A form is stored as UTF-16 (the W form reads it).
    const std::string text = "Caf\xE9";  // Windows-1252
    ASSERT_EQ(RegSetValueExA(fKey, "Ansi", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 5),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryText(fKey, u"Ansi"), u"Caf\u00E9");

    // A text of 120 bytes without terminator reads back with its exact size.
    const std::string long120(120, 'x');
    ASSERT_EQ(RegSetValueExA(fKey, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(long120.data()), 120),
              ERROR_SUCCESS);
    std::vector<BYTE> buffer(120);
    DWORD type = 0, size = 100;
    EXPECT_EQ(RegQueryValueExA(fKey, "Long", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 120u);
    size = 120;
    ASSERT_EQ(RegQueryValueExA(fKey, "Long", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), long120);

    // A multi-string written as 8-bit text keeps both terminators.
    ASSERT_EQ(RegSetValueExA(fKey, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0b\0"), 5),
              ERROR_SUCCESS);
    BYTE list[8] = {};
    size = sizeof(list);
    ASSERT_EQ(RegQueryValueExA(fKey, "List", nullptr, &type, list, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(list, "a\0b\0", 5), 0);
    DWORD wideSize = 0;
    RegQueryValueExW(fKey, u"List", nullptr, &type, nullptr, &wideSize);
    EXPECT_EQ(wideSize, 10u);

    // Binary data passes unchanged.
    const BYTE raw[] = {0xE9, 0x00, 0x41};
    ASSERT_EQ(RegSetValueExA(fKey, "Raw", 0, REG_BINARY, raw, 3), ERROR_SUCCESS);
    size = 3;
    BYTE back[3] = {};
    ASSERT_EQ(RegQueryValueExA(fKey, "Raw", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(back, raw, 3), 0);
}

TEST_F(RegistryTest, EnumeratesKeysSortedAndValuesInOrderOfCreation)
{
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(fKey, name, 0, const_cast<char16_t*>(u"Cls"), 0, KEY_ALL_ACCESS, nullptr, &sub,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    std::vector<std::u16string> names;
    char16_t name[1024], className[1024];
    for (DWORD index = 0;; ++index) {
        DWORD length = 1024, classLength = 1024;
        FILETIME written = {};
        const LONG result = RegEnumKeyExW(fKey, index, name, &length, nullptr, className, &classLength, &written);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        names.emplace_back(name, length);
        EXPECT_EQ(std::u16string(className, classLength), u"Cls");
        EXPECT_NE(written.dwHighDateTime, 0u);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    DWORD length = 1024;
    EXPECT_EQ(RegEnumKeyExW(fKey, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    length = 5;  // "Alpha" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyExW(fKey, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const DWORD one = 1;
    for (const char16_t* value : {u"zeta", u"Eta", u"theta"})
        ASSERT_EQ(RegSetValueExW(fKey, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    // Setting an existing value keeps its place.
    ASSERT_EQ(RegSetValueExW(fKey, u"ZETA", 0, REG_SZ, TextValueBytes(u"long text").data(), 20), ERROR_SUCCESS);
    std::vector<std::u16string> values;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = 1024, type = 0;
        const LONG result = RegEnumValueW(fKey, index, name, &nameLength, nullptr, &type, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        values.emplace_back(name, nameLength);
    }
    EXPECT_EQ(values, (std::vector<std::u16string>{u"zeta", u"Eta", u"theta"}));

    // A too small data buffer still names the value, its type and size.
    BYTE data[4];
    DWORD nameLength = 1024, type = 0, size = sizeof(data);
    EXPECT_EQ(RegEnumValueW(fKey, 0, name, &nameLength, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(std::u16string(name, nameLength), u"zeta");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 20u);

    DWORD subKeys = 0, maxSubKey = 0, valueCount = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKeyW(fKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &valueCount,
                               &maxValueName, &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(maxValueName, 5u);
    EXPECT_EQ(maxValue, 20u);
}

TEST_F(RegistryTest, DeletionRulesAndDeletedKeys)
{
    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegCreateKeyExW(fKey, u"P\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(fKey, u"P", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(fKey, u"P"), ERROR_ACCESS_DENIED);  // it has a sub-key
    EXPECT_EQ(RegDeleteKeyW(fKey, u"P\\missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(fKey, u"p\\c"), ERROR_SUCCESS);

    // A handle to a deleted key fails, also when a key of that name is made again.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(child, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExW(fKey, u"P\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    RegCloseKey(again);

    ASSERT_EQ(RegSetValueExW(parent, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(parent, u"V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(parent, u"V"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);

    // A whole tree goes at once.
    EXPECT_EQ(RegDeleteTreeW(fKey, u"P"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(fKey, u"P", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesGrantOnlyTheRightsAskedFor)
{
    HKEY reader = nullptr, writer = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ShimRegistryTest", 0, KEY_READ, &reader), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ShimRegistryTest", 0, KEY_SET_VALUE, &writer),
              ERROR_SUCCESS);
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(reader, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExW(writer, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(writer, u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(reader, u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(reader, u"new", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    char16_t name[8];
    DWORD length = 8;
    EXPECT_EQ(RegEnumKeyExW(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(RegistryTest, GetValueRestrictsTypesAndTerminatesStrings)
{
    const DWORD number = 10;
    ASSERT_EQ(RegSetValueExW(fKey, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(fKey, u"Bare", 0, REG_SZ, TextValueBytes(u"abc", false).data(), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(fKey, u"Path", 0, REG_EXPAND_SZ, TextValueBytes(u"%SystemRoot%\\x;%Unknown%").data(), 50),
              ERROR_SUCCESS);
    const std::u16string key = u"Software\\ShimRegistryTest";

    char16_t text[64];
    DWORD size = sizeof(text), type = 0;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), u"Number", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_UNSUPPORTED_TYPE);
    size = sizeof(text);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), u"Bare", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);  // the missing terminator is added and counted
    EXPECT_EQ(std::u16string(text), u"abc");
    size = 6;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), u"Bare", RRF_RT_REG_SZ, &type, text, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    size = sizeof(text);
    ASSERT_EQ(RegGetValueW(fKey, nullptr, u"Path", RRF_RT_REG_SZ, &type, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(text), u"C:\\Windows\\x;%Unknown%");
    size = sizeof(text);
    ASSERT_EQ(RegGetValueW(fKey, nullptr, u"Path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(RegGetValueW(fKey, nullptr, u"Path", RRF_RT_REG_EXPAND_SZ, &type, text, &size),
              ERROR_INVALID_PARAMETER);

    DWORD value = 0;
    size = sizeof(value);
    EXPECT_EQ(RegGetValueW(fKey, nullptr, u"Number", RRF_RT_DWORD, &type, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 10u);
    EXPECT_EQ(RegGetValueW(fKey, u"Missing", u"Number", RRF_RT_ANY, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    value = 7;
    size = sizeof(value);
    EXPECT_EQ(RegGetValueW(fKey, nullptr, u"Bare", RRF_RT_DWORD | RRF_ZEROONFAILURE, &type, &value, &size),
              ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(value, 0u);
}

TEST_F(RegistryTest, WritesStampTheLastWriteTimeFromTheClock)
{
    Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings fixed = saved;
    fixed.FixedClock = 131000000000000000ull;
    Win32Shim::SetSettings(fixed);
    const DWORD one = 1;
    RegSetValueExW(fKey, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    FILETIME written = {};
    RegQueryInfoKeyW(fKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &written);
    Win32Shim::SetSettings(saved);
    EXPECT_EQ((uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime, 131000000000000000ull);
}

TEST(RegistryCurrentUser, FollowsTheLayersUserName)
{
    Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings other = saved;
    other.UserName = "ShimOtherUser";
    Win32Shim::SetSettings(other);
    HKEY key = nullptr;
    const LONG created =
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    // The user's keys are HKEY_USERS\<user> as well.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"ShimOtherUser\\Software\\Mine", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    Win32Shim::SetSettings(saved);
    ASSERT_EQ(created, ERROR_SUCCESS);
    // Another user's hive is not the current user's to reach.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"ShimOtherUser\\Software\\Mine", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    Win32Shim::SetSettings(other);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Mine"), ERROR_SUCCESS);
    Win32Shim::SetSettings(saved);
}

}  // namespace
