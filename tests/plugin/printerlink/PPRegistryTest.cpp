// The printer-processor registry: the file's form, actor lookup and the
// defaults of missing keys, updates that keep foreign keys, removal, allowed
// origins, a change made by another process while a registry was open, and
// the cache number and cache id of paths.
#include <gtest/gtest.h>

#include <string>

#include "core/GDict.h"
#include "core/GTable.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"

namespace PPRegistryTests {

using namespace PrinterLinkTestSupport;

namespace {

GPathName RegistryPath()
{
    GPathName path;
    GPPRegistry::GetPathName(path);
    return path;
}

GPPActorInfo Relvox(const std::string& inName)
{
    GPPActorInfo info;
    info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName("812/app.exe");
    info.fContextFilePath = GPPRegistry::GetCacheFolder() / GPathName(("Settings/id-" + inName + "/p.zip").c_str());
    info.fPDFSettings = GString(("Settings of " + inName).c_str());
    info.fRelvoxName = GString(inName.c_str());
    info.fIsPlugin = true;
    return info;
}

class PPRegistryTest : public LinkSuite {
protected:
    void SetUp() override { GFileSystem::TryToRemoveFile(RegistryPath()); }

    // Writes actor texts under the keys straight into the file, as the
    // printer processor would.
    void WriteActors(const std::vector<std::pair<std::string, std::string>>& inActors)
    {
        GPPRegistry opened;  // makes the folder
        GPrefSharedFileModule module(RegistryPath(), GUnicodeEncoding::GetInstance());
        for (const auto& actor : inActors)
            module.Set(GBuffer("PrinterProcessorRegistry"), GBuffer(actor.first.c_str()),
                       GString(actor.second.c_str()));
        module.FlushPrefs();
    }
    static std::string Dict(const std::string& inLines)
    {
        return "#BEGINDICT\r\n" + inLines + "#ENDDICT\r\n";
    }
};

TEST_F(PPRegistryTest, MissingFileReadsEmpty)
{
    GPPRegistry registry;
    GTable<GString> names;
    EXPECT_FALSE(registry.GetActorNames(names));
    EXPECT_EQ(0, names.GetCount());
    GPPActorInfo info;
    EXPECT_FALSE(registry.GetActorInfo(GString("A"), info));
    EXPECT_TRUE(GFileSystem::TryFolderExists(RegistryPath().GetBranch()));
}

TEST_F(PPRegistryTest, AddedActorsReadBackFromAUtf16File)
{
    {
        GPPRegistry registry;
        EXPECT_TRUE(registry.AddActor(GString("Relvox A"), Relvox("A")));
        EXPECT_TRUE(registry.AddActor(GString("Relvox B"), Relvox("B")));
    }
    const std::string raw = GTestSupport::ReadContent(GTestSupport::Utf8Of(RegistryPath().GetCrossPlatformString()));
    ASSERT_GE(raw.size(), 4u);
    EXPECT_EQ("\xFF\xFE#", raw.substr(0, 3));
    EXPECT_NE(std::string::npos, raw.find(std::string("\r\0\n\0", 4)));

    GPPRegistry registry;
    GTable<GString> names;
    EXPECT_TRUE(registry.GetActorNames(names));
    EXPECT_EQ(2, names.GetCount());
    EXPECT_GE(names.Find(GString("Relvox B")), 0);
    GPPActorInfo info;
    ASSERT_TRUE(registry.GetActorInfo(GString("Relvox B"), info));
    EXPECT_TRUE(info.fApplicationPath == Relvox("B").fApplicationPath);
    EXPECT_TRUE(info.fContextFilePath == Relvox("B").fContextFilePath);
    EXPECT_TRUE(info.fPDFSettings == GString("Settings of B"));
    EXPECT_TRUE(info.fIsPlugin);
    EXPECT_TRUE(info.fIsActive);
    EXPECT_FALSE(info.fIsVirtualPrinter);
    EXPECT_FALSE(registry.GetActorInfo(GString("relvox b"), info));  // case counts

    GString name;
    ASSERT_TRUE(registry.GetActorInfoByCacheID(GString("id-A"), name, info));
    EXPECT_TRUE(name == GString("Relvox A"));
    EXPECT_FALSE(registry.GetActorInfoByCacheID(GString("id-C"), name, info));
}

// A name comes back from the registry's text exactly as it was registered,
// or is refused with a message before anything is written: the text keeps a
// line end only as the platform's CR LF, and an empty name is taken by no
// function of the plug-in. A name an earlier version wrote with a line break
// still reads as it always did.
TEST_F(PPRegistryTest, NamesComeBackExactlyOrAreRefused)
{
    const struct {
        const char* fLabel;
        std::string fName;
        int32_t fRefusal;  // 0: registered
    } cNames[] = {
        {"tab", "a\tb", 0},
        {"backslash before a quote", "x\\\"y", 0},
        {"quotes", "\"Evil\" \"PrinterName\"", 0},
        {"quote, R, backslash, n", "\"R\\n", 0},
        {"backslash last", "R\\", 0},
        {"line feed", "Evil\"\n\"PrinterName\" \"Other", GPPIPCAccess::cActorNameLineBreak},
        {"carriage return", "a\rb", GPPIPCAccess::cActorNameLineBreak},
        {"CR LF", "a\r\nb", GPPIPCAccess::cActorNameLineBreak},
        {"empty", "", GPPIPCAccess::cActorNameEmpty},
    };
    for (const auto& test : cNames) {
        SCOPED_TRACE(test.fLabel);
        GFileSystem::TryToRemoveFile(RegistryPath());
        const GString name(test.fName.c_str());
        if (test.fRefusal != 0) {
            try {
                GPPRegistry().AddActor(name, Relvox("R"));
                ADD_FAILURE() << "registered";
            } catch (const GException& inRefusal) {
                EXPECT_EQ(test.fRefusal, inRefusal.GetExceptionID());
                const std::string message = GTestSupport::Utf8Of(inRefusal.GetDescription());
                EXPECT_NE(std::string::npos, message.find("cannot be registered")) << message;
                EXPECT_NE(std::string::npos, message.find(test.fName)) << message;
            }
            EXPECT_FALSE(GFileSystem::TryFileExists(RegistryPath()));
            continue;
        }
        ASSERT_TRUE(GPPRegistry().AddActor(name, Relvox("R")));
        GPPRegistry registry;
        GTable<GString> names;
        registry.GetActorNames(names);
        ASSERT_EQ(1, names.GetCount());
        EXPECT_EQ(test.fName, GTestSupport::Utf8Of(names[0]));
        GPPActorInfo info;
        EXPECT_TRUE(registry.GetActorInfo(name, info));
    }

    WriteActors({{"0a1b", Dict("\"ActorName\" \"a\\nb\"\r\n")}});
    GPPRegistry registry;
    GTable<GString> names;
    registry.GetActorNames(names);
    ASSERT_EQ(1, names.GetCount());
    EXPECT_EQ("a\r\nb", GTestSupport::Utf8Of(names[0]));
    GPPActorInfo info;
    EXPECT_TRUE(registry.GetActorInfo(names[0], info));
}

TEST_F(PPRegistryTest, DefaultsOfMissingKeysAndMatchingByKey)
{
    WriteActors({{"0a1b", Dict("\"ApplicationPath\" \"C:/x/app.exe\"\r\n")},
                 {"ffff", "not a dictionary"}});
    GPPRegistry registry;
    GTable<GString> names;
    ASSERT_TRUE(registry.GetActorNames(names));
    ASSERT_EQ(1, names.GetCount());  // listed under its key read as UTF-16
    GPPActorInfo info;
    info.fPDFSettings = GString("kept");
    ASSERT_TRUE(registry.GetActorInfo(names[0], info));
    EXPECT_TRUE(info.fIsActive);
    EXPECT_FALSE(info.fIsPlugin);
    EXPECT_TRUE(info.fContextFilePath.IsEmpty());
    EXPECT_TRUE(info.fPDFSettings == GString("kept"));
    // A text that is no dictionary is skipped, but removable by its key.
    const GString key(GBuffer("ffff"), GUnicodeEncoding::GetInstance());
    EXPECT_FALSE(registry.GetActorInfo(key, info));
    EXPECT_TRUE(registry.RemoveActor(key));
}

TEST_F(PPRegistryTest, TheFirstKeyWinsAmongEqualNames)
{
    WriteActors({{"aaaa", Dict("\"ActorName\" \"Twin\"\r\n\"RelvoxName\" \"one\"\r\n")},
                 {"bbbb", Dict("\"ActorName\" \"Twin\"\r\n\"RelvoxName\" \"two\"\r\n")}});
    GPrefSharedFileModule module(RegistryPath(), GUnicodeEncoding::GetInstance());
    GTable<GBuffer> keys;
    module.GetGroupPreferences(GBuffer("PrinterProcessorRegistry"), keys);
    ASSERT_EQ(2, keys.GetCount());
    const GString first(keys[0] == GBuffer("aaaa") ? "one" : "two");
    GPPRegistry registry;
    GPPActorInfo info;
    ASSERT_TRUE(registry.GetActorInfo(GString("Twin"), info));
    EXPECT_TRUE(info.fRelvoxName == first);
}

// The one-pass list gives each listed name the actor its own lookup finds:
// the first of two equal names, an actor listed under its key, no text that
// is no dictionary.
TEST_F(PPRegistryTest, AllActorsInOnePassAsEachLookupFindsThem)
{
    WriteActors({{"aaaa", Dict("\"ActorName\" \"Twin\"\r\n\"RelvoxName\" \"one\"\r\n\"IsPlugin\" \"true\"\r\n")},
                 {"bbbb", Dict("\"ActorName\" \"Twin\"\r\n\"RelvoxName\" \"two\"\r\n")},
                 {"0a1b", Dict("\"PDFSettings\" \"keyed\"\r\n\"IsActive\" \"false\"\r\n")},
                 {"cccc", Dict("\"ActorName\" \"C\"\r\n\"ContextFilePath\" \"C:/c/p.zip\"\r\n")},
                 {"ffff", "not a dictionary"}});
    GPPRegistry registry;
    GTable<GString> expectedNames;
    const bool expectedResult = registry.GetActorNames(expectedNames);
    GTable<GString> names;
    GTable<GPPActorInfo> infos;
    EXPECT_EQ(expectedResult, registry.GetActors(names, infos));
    ASSERT_EQ(4, expectedNames.GetCount());
    ASSERT_EQ(expectedNames.GetCount(), names.GetCount());
    ASSERT_EQ(names.GetCount(), infos.GetCount());
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        EXPECT_TRUE(names[i] == expectedNames[i]) << i;
        GPPActorInfo expected;
        ASSERT_TRUE(registry.GetActorInfo(names[i], expected)) << i;
        EXPECT_TRUE(infos[i].fApplicationPath == expected.fApplicationPath) << i;
        EXPECT_TRUE(infos[i].fContextFilePath == expected.fContextFilePath) << i;
        EXPECT_TRUE(infos[i].fPDFSettings == expected.fPDFSettings) << i;
        EXPECT_TRUE(infos[i].fRelvoxName == expected.fRelvoxName) << i;
        EXPECT_TRUE(infos[i].fRelvoxIconPath == expected.fRelvoxIconPath) << i;
        EXPECT_EQ(expected.fIsPlugin, infos[i].fIsPlugin) << i;
        EXPECT_EQ(expected.fIsActive, infos[i].fIsActive) << i;
        EXPECT_EQ(expected.fIsVirtualPrinter, infos[i].fIsVirtualPrinter) << i;
    }
}

TEST_F(PPRegistryTest, UpdateKeepsForeignKeysAndRemovalWritesTheFile)
{
    WriteActors({{"aaaa", Dict("\"ActorName\" \"R\"\r\n\"Extra\" \"keep me\"\r\n\"IsPlugin\" \"true\"\r\n")}});
    {
        GPPRegistry registry;
        GPPActorInfo info;
        ASSERT_TRUE(registry.GetActorInfo(GString("R"), info));
        info.fIsPlugin = false;
        EXPECT_TRUE(registry.UpdateActor(GString("R"), info));
        EXPECT_FALSE(registry.UpdateActor(GString("Q"), info));
    }
    GPrefSharedFileModule module(RegistryPath(), GUnicodeEncoding::GetInstance());
    GDict<GBuffer, GString> actor;
    ASSERT_TRUE(actor.ReadFromString(module.Get(GBuffer("PrinterProcessorRegistry"), GBuffer("aaaa"))));
    EXPECT_TRUE(*actor.Find(GBuffer("Extra")) == GString("keep me"));
    EXPECT_TRUE(*actor.Find(GBuffer("IsPlugin")) == GString("false"));

    GPPRegistry registry;
    EXPECT_FALSE(registry.RemoveActor(GString("Q")));
    EXPECT_TRUE(registry.RemoveActor(GString("R")));
    GTable<GString> names;
    EXPECT_FALSE(GPPRegistry().GetActorNames(names));
    registry.AddActor(GString("S"), Relvox("S"));
    registry.RemoveAllActors();
    EXPECT_FALSE(GPPRegistry().GetActorNames(names));
}

TEST_F(PPRegistryTest, AllowedOrigins)
{
    GTable<GString> origins;
    origins.Append(GString("http://localhost:10987"));
    origins.Append(GString("a \"quoted\" one"));
    GPPRegistry().SetAllowedOrigins(origins);
    GTable<GString> read;
    GPPRegistry().GetAllowedOrigins(read);
    ASSERT_EQ(2, read.GetCount());
    EXPECT_TRUE(read[1] == origins[1]);
}

// Adds the actor named by the argument, as the printer processor would.
G_TEST_CHILD(PPRegistryAddActor)
{
    ChildLink link;
    GPPRegistry registry;
    return registry.AddActor(GString(inArguments.at(0).c_str()), Relvox(inArguments.at(0))) ? 0 : 1;
}

TEST_F(PPRegistryTest, AChangeOfAnotherProcessWhileOpenIsKept)
{
    GPPRegistry registry;
    registry.AddActor(GString("Mine"), Relvox("Mine"));
    ASSERT_EQ(0, GTestSupport::RunChild("PPRegistryAddActor", {"Theirs"}));
    GPPActorInfo info = Relvox("Mine");
    info.fIsPlugin = false;
    ASSERT_TRUE(registry.UpdateActor(GString("Mine"), info));
    GTable<GString> names;
    GPPRegistry().GetActorNames(names);
    EXPECT_EQ(2, names.GetCount());
    EXPECT_GE(names.Find(GString("Theirs")), 0);
}

// ---- The file as other programs of the family write it ----

// The forms the registry's file may come in: UTF-16 in either byte order,
// with its mark or without, UTF-8 with its mark, or the ANSI code page
// (1252, no mark); each with CR LF line ends or LF alone.
enum class Form { kUTF16LE, kUTF16BE, kUTF8, kANSI };

struct RegistryForm {
    const char* fName;
    Form fForm;
    bool fMark;
    bool fLineFeeds;  // LF alone ends the lines
};

std::ostream& operator<<(std::ostream& ioStream, const RegistryForm& inForm)
{
    return ioStream << inForm.fName;
}

const RegistryForm cRegistryForms[] = {
    {"Utf16LittleEndian", Form::kUTF16LE, true, false},
    {"Utf16LittleEndianLF", Form::kUTF16LE, true, true},
    {"Utf16LittleEndianWithoutMark", Form::kUTF16LE, false, false},
    {"Utf16LittleEndianWithoutMarkLF", Form::kUTF16LE, false, true},
    {"Utf16BigEndian", Form::kUTF16BE, true, false},
    {"Utf16BigEndianLF", Form::kUTF16BE, true, true},
    {"Utf16BigEndianWithoutMark", Form::kUTF16BE, false, false},
    {"Utf16BigEndianWithoutMarkLF", Form::kUTF16BE, false, true},
    {"Utf8", Form::kUTF8, true, false},
    {"Utf8LF", Form::kUTF8, true, true},
    {"Ansi", Form::kANSI, false, false},
    {"AnsiLF", Form::kANSI, false, true},
};

// The text in the form.
std::string Encode(std::u16string inText, const RegistryForm& inForm)
{
    if (inForm.fLineFeeds) {
        for (size_t at = inText.find(u"\r\n"); at != std::u16string::npos; at = inText.find(u"\r\n", at))
            inText.erase(at, 1);
    }
    std::string bytes;
    switch (inForm.fForm) {
    case Form::kUTF16LE:
    case Form::kUTF16BE: {
        const bool little = inForm.fForm == Form::kUTF16LE;
        if (inForm.fMark)
            bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t unit : inText) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        return bytes;
    }
    case Form::kUTF8:
        bytes = inForm.fMark ? "\xEF\xBB\xBF" : "";
        return bytes + GTestSupport::StringOf(
                           GStringTestSupport::U16(inText, false).GetBuffer(GUTF8Encoding::GetInstance()));
    case Form::kANSI:
        return GTestSupport::StringOf(
            GStringTestSupport::U16(inText, false).GetBuffer(GPlatformEncoding::GetInstance()));
    }
    return bytes;
}

class PPRegistryFormTest : public PPRegistryTest, public testing::WithParamInterface<RegistryForm> {};

// Another program of the family writes the registry in a form of its own: a
// Relvox named with an accent is listed under its name and found with its
// settings in every form.
TEST_P(PPRegistryFormTest, ARelvoxNamedWithAnAccentIsListedUnderItsName)
{
    const GString name = GStringTestSupport::UTF8("Relvox Caf\xC3\xA9");
    GPPActorInfo info = Relvox("Cafe");
    info.fRelvoxName = name;
    ASSERT_TRUE(GPPRegistry().AddActor(name, info));
    ASSERT_TRUE(GPPRegistry().AddActor(GString("Other Relvox"), Relvox("Other")));
    const std::string file = GTestSupport::Utf8Of(RegistryPath().GetCrossPlatformString());
    const std::string written = GTestSupport::ReadContent(file);
    ASSERT_EQ("\xFF\xFE", written.substr(0, 2));
    std::u16string text;
    for (size_t i = 2; i + 1 < written.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(written[i]) |
                                      (static_cast<unsigned char>(written[i + 1]) << 8));
    GTestSupport::WriteContent(file, Encode(text, GetParam()));

    GPPRegistry registry;
    GTable<GString> names;
    ASSERT_TRUE(registry.GetActorNames(names));
    EXPECT_EQ(2, names.GetCount());
    EXPECT_GE(names.Find(name), 0);
    GPPActorInfo read;
    ASSERT_TRUE(registry.GetActorInfo(name, read));
    EXPECT_TRUE(read.fRelvoxName == name);
    EXPECT_TRUE(read.fContextFilePath == info.fContextFilePath);
    EXPECT_TRUE(read.fApplicationPath == info.fApplicationPath);
    EXPECT_TRUE(read.fPDFSettings == GString("Settings of Cafe"));
    EXPECT_TRUE(read.fIsPlugin);
}

INSTANTIATE_TEST_SUITE_P(Forms, PPRegistryFormTest, testing::ValuesIn(cRegistryForms),
                         [](const testing::TestParamInfo<RegistryForm>& inInfo) { return inInfo.param.fName; });

struct CacheCase {
    const char* fName;
    const char* fBelowCache;  // below the cache folder; null: an empty path
    int32_t fNumber;
};

class PPRegistryCacheNumberTest : public LinkSuite, public testing::WithParamInterface<CacheCase> {};

TEST_P(PPRegistryCacheNumberTest, FirstFolderBelowTheCache)
{
    GPathName path;
    if (GetParam().fBelowCache)
        path = GPPRegistry::GetCacheFolder() / GPathName(GetParam().fBelowCache);
    EXPECT_EQ(GetParam().fNumber, GPPRegistry::GetCacheNumber(path));
}

INSTANTIATE_TEST_SUITE_P(Paths, PPRegistryCacheNumberTest,
                         testing::Values(CacheCase{"Deep", "812/x/y/app.exe", 812},
                                         CacheCase{"Direct", "637640/app.exe", 637640},
                                         CacheCase{"LeadingDigits", "12abc/app.exe", 12},
                                         CacheCase{"NoDigits", "Settings/abc/p.zip", 0},
                                         CacheCase{"Outside", "../../Other/812/app.exe", 0},
                                         CacheCase{"Empty", nullptr, 0}),
                         [](const testing::TestParamInfo<CacheCase>& inInfo) { return inInfo.param.fName; });

// Memory running out is no answer either: a number taken for 0 would send
// the package of a Relvox whose number asks for a link as a plain path. The
// path is long enough that its texts come from the heap, whose first
// request fails.
TEST_F(PPRegistryTest, MemoryRunningOutPassesOutOfTheCacheNumber)
{
    const GPathName deep = GPPRegistry::GetCacheFolder() / GPathName("700000") /
                           GPathName(std::string(1500, 'd').c_str()) / GPathName("app.exe");
    const uint64_t failedBefore = HostRuntime::GetCounters().FailedAttempts;
    HostRuntime::FailAllocationAt(1, HostRuntime::Attempts::Arrays, HostRuntime::Callers::ThisModule);
    EXPECT_THROW(GPPRegistry::GetCacheNumber(deep), GMemoryException);
    HostRuntime::FailAllocationAt(0);
    EXPECT_EQ(failedBefore + 1, HostRuntime::GetCounters().FailedAttempts);
    EXPECT_EQ(700000, GPPRegistry::GetCacheNumber(deep));
}

TEST_F(PPRegistryTest, CacheIDs)
{
    const GPathName settings = GPPRegistry::GetCacheFolder() / GPathName("Settings");
    GString id;
    EXPECT_TRUE(GPPRegistry::GetCacheID(settings / GPathName("abc123/x/p.zip"), id));
    EXPECT_TRUE(id == GString("abc123"));
    EXPECT_TRUE(GPPRegistry::GetCacheID(GPathName("C:/elsewhere/abc123/p.zip"), id));
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_FALSE(GPPRegistry::GetCacheID(GPathName(), id));

    // Memory running out is no answer: it passes, never "no cache id". The
    // path is long enough that its texts come from the heap, whose first
    // request fails.
    const GPathName deep = settings / GPathName("abc123") / GPathName(std::string(1500, 'd').c_str()) / GPathName("p.zip");
    const uint64_t failedBefore = HostRuntime::GetCounters().FailedAttempts;
    HostRuntime::FailAllocationAt(1, HostRuntime::Attempts::Arrays, HostRuntime::Callers::ThisModule);
    EXPECT_THROW(GPPRegistry::GetCacheID(deep, id), GMemoryException);
    HostRuntime::FailAllocationAt(0);
    EXPECT_EQ(failedBefore + 1, HostRuntime::GetCounters().FailedAttempts);
    EXPECT_TRUE(GPPRegistry::GetCacheID(deep, id));
    EXPECT_TRUE(id == GString("abc123"));

    // Every occurrence of the old id is replaced, not only the folder's.
    GPathName path = settings / GPathName("abc123/abc123.zip");
    EXPECT_TRUE(GPPRegistry::ReplaceCacheID(GString("new9"), path));
    EXPECT_TRUE(path == settings / GPathName("new9/new9.zip"));
    EXPECT_TRUE(GPPRegistry::ReplaceCacheID(GString("new9"), path));  // the same id: unchanged
    EXPECT_TRUE(path == settings / GPathName("new9/new9.zip"));
}

}  // namespace

}  // namespace PPRegistryTests
