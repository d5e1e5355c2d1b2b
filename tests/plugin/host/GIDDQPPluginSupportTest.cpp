// The plug-in's support functions: languages, version numbers read from
// version resources, and Windows error codes as framework exceptions.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "core/GBasicFrameworkCoreLayer.h"
#include "plugin/host/GIDDQPPluginSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/BufferText.h"

namespace {

// These tests check the plug-in's support functions against small files and error codes made on
// the spot. The fixture writes a dummy library into its test folder and attaches version text to
// it; the version functions then read it back through its path. Most build-number cases rely on
// the fixed file version that WithProductVersion writes, since it supplies the fallback. The
// language, error-code and boolean tests need no files, and the first two of these start a
// framework core layer themselves where they use one.
class PluginSupport : public testing::Test {
protected:
    void SetUp() override { fFolder = GTestSupport::FreshTestFolder("C:/PluginSupport"); }

    // A file with the version resource text attached (none when empty).
    GPathName MakeVersionedFile(const char* inName, const std::string& inVersionText)
    {
        const GPathName path = fFolder / GPathName(inName);
        GTestSupport::MakeFile(path, "MZ library");
        if (!inVersionText.empty()) {
            EXPECT_TRUE(Win32Shim::AttachVersionResource(GTestSupport::LinuxOf(GTestSupport::TextOf(path)),
                                                         inVersionText));
        }
        return path;
    }
    GPathName WithProductVersion(const std::string& inProductVersion)
    {
        // The counter gives each call a new file name (v1.dll, v2.dll), so a loop never reads an
        // earlier case's file. Translation 0409 04B0 names the string table 040904B0, and 567, the
        // third part of the file version, is the build number used as fallback.
        return MakeVersionedFile(("v" + std::to_string(++fCount) + ".dll").c_str(),
                                 "FileVersion=2.3.567.4\nTranslation=0409 04B0\nString.040904B0.ProductVersion=" +
                                     inProductVersion + "\n");
    }

    // Declared first, so the framework core is up before the path member is built and goes only
    // after that member is destroyed.
    GBasicFrameworkCoreLayer fCore;
    GPathName fFolder;
    int fCount = 0;
};

std::string Ascii(const GString& inText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GASCIIEncoding::GetInstance());
    return GTestSupport::StringOf(bytes);
}

TEST(PluginLanguages, ComeInTheirFixedOrder)
{
    GTable<GBuffer> languages;
    // The entry made beforehand must survive in front: the function appends its nine languages,
    // giving ten, and does not replace the table.
    languages.Append(GBuffer("xxXX"));
    AddPluginLanguages(languages);
    const char* expected[] = {"xxXX", "enUS", "deDE", "esES", "frFR", "itIT", "nlNL", "jaJA", "plPL", "zhCN"};
    ASSERT_EQ(10, languages.GetCount());
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(GBuffer(expected[i]), languages[i]) << i;
    GBasicFrameworkCoreLayer core;
    const std::string language = Ascii(GetPluginLanguage());
    // The search starts one past xxXX, so the plug-in's language has to be one of the nine it adds
    // itself.
    EXPECT_NE(std::end(expected), std::find_if(std::begin(expected) + 1, std::end(expected),
                                               [&](const char* inId) { return language == inId; }))
        << language;
}

TEST_F(PluginSupport, BuildNumberComesFromTheProductVersionOrTheFileVersion)
{
    // The rows with 567 are those that fall back to the file version 2.3.567.4. A blank after the
    // number, as in the second row, does no harm.
    const struct {
        const char* ProductVersion;
        int64_t Build;
    } cases[] = {
        {"14.0 Build  123", 123},  // blanks after "Build"
        {"14.0 Build 9 ", 9},
        {"Build 5", 567},        // "Build" at the very start: the file version's build
        {"14.0", 567},           // no "Build"
        {"14.0 Build", 567},     // nothing after it
        {"14.0 Build x", 567},   // not a number
        {"14.0 Build -3", 567},  // not above 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Build, GetBuildNumber(WithProductVersion(c.ProductVersion))) << c.ProductVersion;
}

TEST_F(PluginSupport, AFileWithoutVersionHasNoBuildNumber)
{
    const GPathName file = MakeVersionedFile("plain.dll", "");
    // With neither version present there is nothing to fall back on, so both functions throw the
    // same id.
    EXPECT_EQ(40071, GTestSupport::ThrownID([&] { GetFileBuildNumber(file); }));
    EXPECT_EQ(40071, GTestSupport::ThrownID([&] { GetBuildNumber(file); }));
    // The product version is treated differently: a missing one throws nothing, and the old text
    // must be emptied rather than left standing.
    GString version("stale");
    GetProductVersion(file, version);
    EXPECT_TRUE(version.IsEmpty());
}

TEST_F(PluginSupport, ProductVersionIsReadFromTheTranslationsTableOrTheUsersLanguage)
{
    GString version;
    GetProductVersion(WithProductVersion("14.0.1 Build 77"), version);
    EXPECT_EQ("14.0.1 Build 77", Ascii(version));

    // Without a translation the user's language with code page 04B0.
    char table[16];
    // Language id 0409, for example, gives the table name 040904B0: eight characters and the
    // terminator, well within the 16.
    std::snprintf(table, sizeof(table), "%04X04B0", static_cast<unsigned>(GetUserDefaultLangID()));
    const GPathName file = MakeVersionedFile("lang.dll", std::string("FileVersion=1.0.0.1\nString.") + table +
                                                             ".ProductVersion=8.8\n");
    GetProductVersionText(file, version);
    EXPECT_EQ("8.8", Ascii(version));
}

TEST_F(PluginSupport, LongProductVersionsAreCutIntoTheSharedBuffer)
{
    // A text of 255 characters is kept whole, but one more does not merely lose its last
    // character: 256 is cut down to 250.
    const struct {
        size_t Length;
        size_t Kept;
    } cases[] = {{255, 255}, {256, 250}, {400, 250}};
    for (const auto& c : cases) {
        const GPathName file = WithProductVersion(std::string(c.Length, '7'));
        const std::u16string name = GTestSupport::ApiOf(file);
        const char16_t* version = ReadProductVersion(name.c_str());
        ASSERT_NE(nullptr, version) << c.Length;
        EXPECT_EQ(std::u16string(c.Kept, u'7'), std::u16string(version)) << c.Length;
    }
    EXPECT_EQ(nullptr, ReadProductVersion(u"C:\\PluginSupport\\missing.dll"));
}

TEST(ErrorCodes, BecomeFrameworkExceptions)
{
    GBasicFrameworkCoreLayer core;
    // ThrownID gives 0 when nothing is thrown.
    EXPECT_EQ(0, GTestSupport::ThrownID([] { ThrowIfHResultFailed(0); }));
    // 1 is S_FALSE, which the SUCCEEDED macro accepts, but here it throws like a failure.
    // 0x80004005 has facility 0, so it gets the same general id and not a system exception.
    EXPECT_EQ(40071, GTestSupport::ThrownID([] { ThrowIfHResultFailed(1); }));
    EXPECT_EQ(40071, GTestSupport::ThrownID([] { ThrowIfHResultFailed(static_cast<int32_t>(0x80004005)); }));
    // Facility 7 (Windows): the whole code travels in the system exception.
    const int32_t accessDenied = static_cast<int32_t>(0x80070005);
    try {
        ThrowIfHResultFailed(accessDenied);
        ADD_FAILURE() << "no exception";
    } catch (const PWin32SystemException& exception) {
        // The code is kept as 0x80070005 and not reduced to its low word 5.
        EXPECT_EQ(accessDenied, exception.GetSystemErrorCode());
    }
    EXPECT_EQ(0, GTestSupport::ThrownID([] { ThrowIfWin32Error(0); }));
    try {
        ThrowIfWin32Error(ERROR_FILE_NOT_FOUND);
        ADD_FAILURE() << "no exception";
    } catch (const PWin32SystemException& exception) {
        // A plain Windows error stays as it is, here 2, and is not wrapped into an HRESULT.
        EXPECT_EQ(static_cast<int32_t>(ERROR_FILE_NOT_FOUND), exception.GetSystemErrorCode());
    }
}

TEST(BooleanPtr, UsesTheCallersBoolOrItsOwn)
{
    // The caller's bool differs from the second argument, but only the address is compared here.
    // Without a caller's bool, the object's own one starts with the second argument.
    bool callers = false;
    GCCLBooleanPtr borrowed(&callers, true);
    EXPECT_EQ(&callers, borrowed.Get());
    GCCLBooleanPtr own(nullptr, true);
    ASSERT_NE(nullptr, own.Get());
    EXPECT_TRUE(*own.Get());
}

}  // namespace
