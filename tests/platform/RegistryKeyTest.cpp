// PRegistryKey over the Windows layer's registry: opening and creating,
// typed reads and writes, multi-strings, and the sub-key and value
// enumerations, on a scratch key below HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "platform/win32/PRegistryData.h"
#include "platform/win32/PRegistryKey.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"

namespace {
namespace RegistryKeyTestLocal {

using GStringTestSupport::Text;
using GStringTestSupport::U16;

// Builds one scratch key per test, exercises a PRegistryKey against it, and checks the results
// against data that is often written straight through the registry functions. The fixture removes
// the key before and after each test, so tests share no registry state. Values come back as
// PRegistryData objects, whose type tag is compared before the cast to the matching class. The
// last test stands apart: it reads a machine key and needs no scratch key. This UTF-16 path serves
// the direct calls and the 8-bit one below serves GString; both must name the same key, or the
// clean-up would miss it.
const char16_t cScratch[] = u"Software\\RegistryKeyTest";
const char cScratchPath[] = "Software\\RegistryKeyTest";

using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::U16ListOf;

// The scratch key, empty, opened for everything; removed afterwards.
class RegistryKeyTest : public GStringTestSupport::GStringTestBase {
protected:
    // Deletes first, because a run that was cut short may have left the key behind. The
    // constructor merely tries to open, so the key must not exist until Create makes it; the two
    // asserts pin that down before a test relies on it.
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, cScratch);
        fKey.reset(new PRegistryKey(HKEY_CURRENT_USER, GString(cScratchPath), KEY_ALL_ACCESS));
        ASSERT_FALSE(fKey->Exists());
        ASSERT_TRUE(fKey->Create());
    }
    // The handle is closed before the tree is deleted. A test that has already reset fKey is fine
    // here, since resetting an empty pointer does nothing.
    void TearDown() override
    {
        fKey.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, cScratch);
    }

    // A value set through the UTF-16 function, bytes as given.
    void SetRaw(const std::u16string& inName, DWORD inType, const std::string& inData)
    {
        // Goes past PRegistryKey so that a test can store types and bytes of its own choosing. The
        // size is in bytes and no terminator is added. A failed assert here leaves just this
        // helper; the calling test runs on.
        ASSERT_EQ(RegSetValueExW(fKey->GetHandle(), inName.c_str(), 0, inType,
                                 reinterpret_cast<const BYTE*>(inData.data()), static_cast<DWORD>(inData.size())),
                  ERROR_SUCCESS);
    }
    void SetRawText(const std::u16string& inName, DWORD inType, const std::u16string& inText)
    {
        // Two bytes per UTF-16 unit. The terminator of the string object is not counted, so a
        // caller that wants one stored must put it in the text: u"%x%\0" with length 4 is stored
        // as 8 bytes.
        SetRaw(inName, inType, std::string(reinterpret_cast<const char*>(inText.data()), 2 * inText.size()));
    }
    void MakeSubKey(const std::u16string& inPath, const std::u16string& inClass = std::u16string())
    {
        HKEY key = nullptr;
        // RegCreateKeyExW takes the class as a pointer to non-const characters, hence the local
        // copy; an empty class is passed as null.
        std::u16string className = inClass;
        ASSERT_EQ(RegCreateKeyExW(fKey->GetHandle(), inPath.c_str(), 0, className.empty() ? nullptr : &className[0],
                                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Closes the handle and leaves the key itself in the registry for the test to find.
        RegCloseKey(key);
    }

    // Held by pointer so that the handle can be closed at a chosen moment: in TearDown before the
    // deletion, or in the middle of a test.
    std::unique_ptr<PRegistryKey> fKey;
};

TEST_F(RegistryKeyTest, AKeyThatIsNotOpenAnswersFalseOrNullToEverything)
{
    PRegistryKey never;
    EXPECT_FALSE(never.Exists());
    // A key that never tried to open has a fixed status of its own, whereas a failed open keeps
    // the system's error, as the next key shows.
    EXPECT_EQ(never.GetStatus(), 21);

    PRegistryKey missing(HKEY_CURRENT_USER, GString("Software\\RegistryKeyTest\\Missing"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetStatus(), ERROR_FILE_NOT_FOUND);

    for (PRegistryKey* key : {&never, &missing}) {
        int32_t number = 7;
        EXPECT_FALSE(key->QueryInt32(GString("x"), number));
        // A failed QueryInt32 leaves the caller's number alone, unlike QueryBuffer and QueryString
        // below, which empty their output on failure.
        EXPECT_EQ(number, 7);
        GBuffer data("left");
        uint32_t size = 10, type = 99;
        EXPECT_FALSE(key->QueryBuffer(GString("x"), data, size, type));
        EXPECT_TRUE(data.IsEmpty());
        GString text("left");
        EXPECT_FALSE(key->QueryString(GString("x"), text, 100, type));
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(key->Query(GString("x")), nullptr);
        EXPECT_FALSE(key->SetInt32(GString("x"), 1));
        EXPECT_FALSE(key->SetString(GString("x"), GString("y"), REG_SZ));
        EXPECT_FALSE(key->SetBuffer(GString("x"), BufferOf("y"), REG_BINARY));
        EXPECT_FALSE(key->BeginEnumerateRegistryKey());
        EXPECT_FALSE(key->BeginEnumerateValue());
        PRegistryKey child;
        // Neither Begin call succeeded, so both Next calls must cope without a running
        // enumeration.
        EXPECT_FALSE(key->NextRegistryKey(child));
        GString name("left");
        EXPECT_EQ(key->NextValue(name), nullptr);
        EXPECT_TRUE(name.IsEmpty());
    }
}

TEST_F(RegistryKeyTest, CreateOpensAnExistingKeyAndMakesMissingOnes)
{
    EXPECT_TRUE(fKey->Exists());
    EXPECT_EQ(fKey->GetStatus(), 0);
    EXPECT_TRUE(fKey->Create());  // open already

    PRegistryKey deep(HKEY_CURRENT_USER, GString("Software\\RegistryKeyTest\\A\\B"), KEY_ALL_ACCESS);
    EXPECT_FALSE(deep.Exists());
    // Both A and B are missing at this point; one Create makes the whole path, which the check on
    // A confirms.
    EXPECT_TRUE(deep.Create(GString("SomeClass")));
    EXPECT_TRUE(deep.Exists());
    EXPECT_TRUE(PRegistryKey(HKEY_CURRENT_USER, GString("Software\\RegistryKeyTest\\A")).Exists());

    // A read-only parent cannot make keys below it.
    PRegistryKey readOnly(HKEY_CURRENT_USER, GString(cScratchPath), KEY_READ);
    PRegistryKey refused(readOnly, GString("C"), KEY_ALL_ACCESS);
    EXPECT_FALSE(refused.Exists());
    refused = PRegistryKey();
    EXPECT_FALSE(refused.Exists());
}

TEST_F(RegistryKeyTest, ValuesWrittenAreReadBackInTheirKind)
{
    ASSERT_TRUE(fKey->SetInt32(GString("Number"), -5));
    ASSERT_TRUE(fKey->SetString(GString("Text"), GString("hello"), REG_SZ));
    // The explicit length of 3 is needed because the data starts with a zero byte, which would end
    // a plain C string at once.
    ASSERT_TRUE(fKey->SetBuffer(GString("Bytes"), BufferOf(std::string("\x00\x01\xFF", 3)), REG_BINARY));
    ASSERT_TRUE(fKey->SetBuffer(GString("Nothing"), BufferOf("ab"), REG_NONE));
    ASSERT_TRUE(fKey->SetBuffer(GString("List"), BufferOf(std::string("a\0b\0\0", 5)), REG_MULTI_SZ));
    ASSERT_TRUE(fKey->SetInt32(GString(""), 12));  // the default value

    int32_t number = 0;
    EXPECT_TRUE(fKey->QueryInt32(GString("Number"), number));
    EXPECT_EQ(number, -5);
    EXPECT_TRUE(fKey->QueryInt32(GString(""), number));
    EXPECT_EQ(number, 12);
    // Names ignore case, as the registry does.
    EXPECT_TRUE(fKey->QueryInt32(GString("NUMBER"), number));

    // The caller owns the object that Query returns. The type is asserted before each static_cast
    // below, because the cast itself checks nothing and a wrong class would be read as if it were
    // right.
    std::unique_ptr<PRegistryData> value(fKey->Query(GString("Number")));
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetType(), static_cast<uint32_t>(REG_DWORD));
    EXPECT_EQ(static_cast<PRegistryDataInt32*>(value.get())->GetValue(), -5);

    value.reset(fKey->Query(GString("Text")));
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetType(), static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(Text(static_cast<PRegistryDataString*>(value.get())->GetValue()), u"hello");

    value.reset(fKey->Query(GString("Bytes")));
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetType(), static_cast<uint32_t>(REG_BINARY));
    EXPECT_EQ(StringOf(static_cast<PRegistryDataBinary*>(value.get())->GetValue()), std::string("\x00\x01\xFF", 3));

    value.reset(fKey->Query(GString("Nothing")));
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetType(), static_cast<uint32_t>(REG_NONE));
    EXPECT_EQ(StringOf(static_cast<PRegistryDataNone*>(value.get())->GetValue()), "ab");

    // 8-bit multi-string data with both terminators: exactly two texts.
    value.reset(fKey->Query(GString("List")));
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetType(), static_cast<uint32_t>(REG_MULTI_SZ));
    EXPECT_EQ(U16ListOf(static_cast<PRegistryDataStringTable*>(value.get())->GetValue()),
              (std::vector<std::u16string>{u"a", u"b"}));

    EXPECT_EQ(fKey->Query(GString("Absent")), nullptr);
}

TEST_F(RegistryKeyTest, QueriesCheckTypeAndSize)
{
    // Stored as two UTF-16 units without a terminator, 4 bytes, which is just what a DWORD takes.
    // The stored size cannot tell the two apart, so the type has to.
    SetRawText(u"Ten", REG_SZ, u"10");
    SetRawText(u"Expand", REG_EXPAND_SZ, std::u16string(u"%SystemRoot%\0", 13));
    SetRaw(u"Big", 11 /* REG_QWORD */, std::string(8, '\x01'));

    // A string holding 10 is no number.
    int32_t number = 3;
    EXPECT_FALSE(fKey->QueryInt32(GString("Ten"), number));
    EXPECT_EQ(number, 3);
    // Types without a class give no object.
    EXPECT_EQ(fKey->Query(GString("Expand")), nullptr);
    EXPECT_EQ(fKey->Query(GString("Big")), nullptr);

    // A text of 119 characters and its terminator: 120 bytes.
    const std::string text(119, 'x');
    // Written through the 8-bit function, whose size counts the terminator: 119 + 1 = 120.
    ASSERT_EQ(RegSetValueExA(fKey->GetHandle(), "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 120),
              ERROR_SUCCESS);
    GString read("left");
    uint32_t type = 0;
    EXPECT_FALSE(fKey->QueryString(GString("Long"), read, 100, type));
    EXPECT_TRUE(read.IsEmpty());
    // The limit counts the terminator too, so exactly 120 is enough where 100 was not; the text
    // that comes back is 119 characters, without it.
    EXPECT_TRUE(fKey->QueryString(GString("Long"), read, 120, type));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(Text(read), std::u16string(119, u'x'));

    // QueryString reads any type and reports it.
    EXPECT_TRUE(fKey->QueryString(GString("Expand"), read, 100, type));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_EXPAND_SZ));
    EXPECT_EQ(Text(read), u"%SystemRoot%");

    // A buffer too small: false, emptied, and the size needed reported.
    GBuffer data;
    // The size goes both ways: in, the room offered; out, the bytes the value has. It must
    // therefore be set again before each call, as is done below.
    uint32_t size = 4;
    EXPECT_FALSE(fKey->QueryBuffer(GString("Long"), data, size, type));
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(size, 120u);
    // A size of 0 does not read a value that has bytes.
    size = 0;
    EXPECT_FALSE(fKey->QueryBuffer(GString("Long"), data, size, type));
    size = 200;
    EXPECT_TRUE(fKey->QueryBuffer(GString("Long"), data, size, type));
    EXPECT_EQ(size, 120u);
    // The buffer is cut to the 120 bytes read, not left at the 200 offered, and unlike QueryString
    // it keeps the terminator.
    EXPECT_EQ(data.GetLength(), 120);
}

TEST_F(RegistryKeyTest, NamesOutsideTheAnsiCodePageNameNoOtherValue)
{
    // U+03A9 has an 8-bit form only in MacRoman (0xBD), which the ANSI code
    // page 1252 reads as U+00BD: the key must not read that value instead.
    SetRaw(u"\u00BD", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
    int32_t number = 0;
    // Shows first that the value can be read under its own name, so the failure below cannot come
    // from a missing value.
    ASSERT_TRUE(fKey->QueryInt32(U16(u"\u00BD"), number));
    EXPECT_EQ(number, 1);
    number = 0;
    EXPECT_FALSE(fKey->QueryInt32(U16(u"\u03A9"), number));
    EXPECT_EQ(number, 0);
    // A write has to be refused as well: with the name converted by way of 0xBD it would overwrite
    // the other value. The next line shows that text data is held to the same rule as names.
    EXPECT_FALSE(fKey->SetInt32(U16(u"\u03A9"), 2));
    EXPECT_FALSE(fKey->SetString(GString("t"), U16(u"\u03A9"), REG_SZ));
    PRegistryKey child(*fKey, U16(u"\u03A9"));
    EXPECT_FALSE(child.Exists());
}

TEST_F(RegistryKeyTest, CopiesAndSetKeysHoldHandlesOfTheirOwn)
{
    MakeSubKey(u"Alpha");
    // Level tells the keys apart in the checks below: 0 is the scratch key, 1 is Alpha.
    ASSERT_TRUE(fKey->SetInt32(GString("Level"), 0));
    PRegistryKey alpha(*fKey, GString("Alpha"), KEY_ALL_ACCESS);
    ASSERT_TRUE(alpha.Exists());
    ASSERT_TRUE(alpha.SetInt32(GString("Level"), 1));

    PRegistryKey copy(*fKey);
    ASSERT_TRUE(copy.Exists());
    EXPECT_NE(copy.GetHandle(), fKey->GetHandle());
    PRegistryKey assigned;
    assigned = alpha;
    ASSERT_TRUE(assigned.Exists());
    EXPECT_NE(assigned.GetHandle(), alpha.GetHandle());

    // Closes the original handle. A copy that merely shared it would fail in the queries that
    // follow.
    fKey.reset();
    int32_t level = -1;
    EXPECT_TRUE(copy.QueryInt32(GString("Level"), level));
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(assigned.QueryInt32(GString("Level"), level));
    EXPECT_EQ(level, 1);

    // A key set to its own sub-key: the sub-key opens below the handle the
    // key held until then.
    EXPECT_TRUE(copy.Set(PRegistryKey(copy, GString("Alpha"))));
    // Level has gone from 0 to 1 for the same object, so copy now stands for Alpha.
    EXPECT_TRUE(copy.QueryInt32(GString("Level"), level));
    EXPECT_EQ(level, 1);
}

TEST_F(RegistryKeyTest, SelfAssignmentReopensTheKey)
{
    PRegistryKey key(HKEY_CURRENT_USER, GString(cScratchPath));
    ASSERT_TRUE(key.BeginEnumerateValue());
    // A second name for the same object, so the assignment gets its own target as the source and
    // must still end up with an open key.
    PRegistryKey& same = key;
    key = same;
    EXPECT_TRUE(key.Exists());
    // Set ends the running enumerations.
    GString name;
    EXPECT_EQ(key.NextValue(name), nullptr);
    EXPECT_TRUE(key.BeginEnumerateValue());
}

TEST_F(RegistryKeyTest, SubKeyEnumerationEndsAndStaysEnded)
{
    // Created out of order on purpose of the check below: the enumeration returns the names sorted
    // without regard to case, so alpha comes before Beta although Gamma was made first.
    for (const char16_t* name : {u"Gamma", u"alpha", u"Beta"})
        MakeSubKey(name);
    // A class name longer than the enumeration's room.
    MakeSubKey(u"Delta", std::u16string(1500, u'c'));
    // Only Beta gets a Mark, which lets the loop verify that each child really is the key its path
    // names.
    PRegistryKey(*fKey, GString("Beta"), KEY_ALL_ACCESS).SetInt32(GString("Mark"), 2);

    ASSERT_TRUE(fKey->BeginEnumerateRegistryKey(KEY_ALL_ACCESS));
    std::vector<std::u16string> names;
    PRegistryKey child;
    while (fKey->NextRegistryKey(child)) {
        ASSERT_TRUE(child.Exists());
        names.push_back(Text(child.GetPath()));
        int32_t mark = 0;
        // The same child object is used for each round. If it kept an earlier handle, Mark would
        // be found under the wrong name or missed under Beta.
        EXPECT_EQ(child.QueryInt32(GString("Mark"), mark), names.back() == u"Beta");
        EXPECT_TRUE(child.SetInt32(GString("Seen"), 1));  // opened with the child access
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"alpha", u"Beta", u"Delta", u"Gamma"}));
    EXPECT_FALSE(fKey->NextRegistryKey(child));
    EXPECT_FALSE(fKey->NextRegistryKey(child));

    // A new enumeration starts over; an ended one returns nothing.
    ASSERT_TRUE(fKey->BeginEnumerateRegistryKey());
    ASSERT_TRUE(fKey->NextRegistryKey(child));
    EXPECT_EQ(Text(child.GetPath()), u"alpha");
    fKey->EndEnumerateRegistryKey();
    EXPECT_FALSE(fKey->NextRegistryKey(child));

    // The key itself as the child: it becomes the sub-key.
    ASSERT_TRUE(fKey->BeginEnumerateRegistryKey());
    // The key is both the source of the enumeration and its target, so the sub-key has to be
    // opened while the parent handle is still valid. The enumeration does not carry over to the
    // new key.
    ASSERT_TRUE(fKey->NextRegistryKey(*fKey));
    EXPECT_TRUE(fKey->Exists());
    EXPECT_EQ(Text(fKey->GetPath()), u"alpha");
    EXPECT_FALSE(fKey->NextRegistryKey(child));
}

TEST_F(RegistryKeyTest, ValueEnumerationGivesEveryValueInItsKind)
{
    // Little-endian bytes 2A 00 00 80 make 0x8000002A. The top bit is set, so the signed value is
    // -2147483606, which checks that no bit is lost on the way.
    SetRaw(u"Number", REG_DWORD, std::string("\x2A\x00\x00\x80", 4));
    // UTF-16 text whose units have no zero byte.
    SetRawText(u"Greek", REG_SZ, std::u16string(u"\u03A9\u03BB\0", 3));
    SetRaw(u"Bytes", REG_BINARY, std::string("\x00\x01", 2));
    SetRawText(u"Expand", REG_EXPAND_SZ, std::u16string(u"%x%\0", 4));
    SetRaw(u"Nothing", REG_NONE, "");
    // Seven units: "ab", a terminator, two Greek letters, a terminator, and the one that ends the
    // list. The Greek text would not survive a conversion to code page 1252.
    SetRawText(u"List", REG_MULTI_SZ, std::u16string(u"ab\0\u03A9\u03BB\0\0", 7));
    // Data and a name longer than the enumeration's first room.
    SetRaw(u"Large", REG_BINARY, std::string(3000, 'z'));
    const std::u16string longName(1500, u'n');
    SetRaw(longName, REG_DWORD, std::string("\x05\x00\x00\x00", 4));

    ASSERT_TRUE(fKey->BeginEnumerateValue());
    GString name;
    // Values are expected in the order they were written above, unlike sub-keys, which come
    // sorted. Moving a SetRaw call means moving its block below.
    std::unique_ptr<PRegistryData> value(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(name), u"Number");
    EXPECT_EQ(static_cast<PRegistryDataInt32*>(value.get())->GetValue(), static_cast<int32_t>(0x8000002A));

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(name), u"Greek");
    EXPECT_EQ(Text(static_cast<PRegistryDataString*>(value.get())->GetValue()), u"\u03A9\u03BB");

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetType(), static_cast<uint32_t>(REG_BINARY));
    EXPECT_EQ(StringOf(static_cast<PRegistryDataBinary*>(value.get())->GetValue()), std::string("\x00\x01", 2));

    // A type without a class gives null, and the enumeration goes on.
    value.reset(fKey->NextValue(name));
    // Null alone does not mean the end. Here the name is filled in, so the value exists but has no
    // class; at the end the name is empty. A loop over values has to look at the name as well.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(Text(name), u"Expand");

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetType(), static_cast<uint32_t>(REG_NONE));
    // A value without data still gives an object, with an empty buffer, so it cannot be mistaken
    // for the end.
    EXPECT_TRUE(static_cast<PRegistryDataNone*>(value.get())->GetValue().IsEmpty());

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(name), u"List");
    EXPECT_EQ(U16ListOf(static_cast<PRegistryDataStringTable*>(value.get())->GetValue()),
              (std::vector<std::u16string>{u"ab", u"\u03A9\u03BB"}));

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(name), u"Large");
    // All 3000 bytes must arrive under the right name: running out of room may neither cut the
    // value nor skip it.
    EXPECT_EQ(StringOf(static_cast<PRegistryDataBinary*>(value.get())->GetValue()), std::string(3000, 'z'));

    value.reset(fKey->NextValue(name));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(name), longName);
    EXPECT_EQ(static_cast<PRegistryDataInt32*>(value.get())->GetValue(), 5);

    // The end, and every call after it.
    name = GString("left");
    EXPECT_EQ(fKey->NextValue(name), nullptr);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(fKey->NextValue(name), nullptr);

    ASSERT_TRUE(fKey->BeginEnumerateValue());
    value.reset(fKey->NextValue(name));
    EXPECT_EQ(Text(name), u"Number");
    // Ends the enumeration after one of eight values, so the null that follows comes from the call
    // and not from running out.
    fKey->EndEnumerateValue();
    EXPECT_EQ(fKey->NextValue(name), nullptr);
}

// Has no scratch key, because its test works on a machine key that must be left as it is.
class RegistryKeyMachineTest : public GStringTestSupport::GStringTestBase {};

TEST_F(RegistryKeyMachineTest, ReadsTheWindowsVersionNumbers)
{
    // No access is passed, so this also checks the default: enough to query, not enough for the
    // SetInt32 at the end.
    PRegistryKey key(HKEY_LOCAL_MACHINE, GString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
    ASSERT_TRUE(key.Exists());
    int32_t major = 0;
    EXPECT_TRUE(key.QueryInt32(GString("CurrentMajorVersionNumber"), major));
    EXPECT_GT(major, 0);
    // Read access only.
    EXPECT_FALSE(key.SetInt32(GString("CurrentMajorVersionNumber"), 1));
}

}  // namespace RegistryKeyTestLocal
}  // namespace
