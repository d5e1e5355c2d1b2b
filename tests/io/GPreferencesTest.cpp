// The preference store: the module table, the order of search, typed values,
// sharing through the shared domain, path substitutions and shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GPair.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GPreferences.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GVariableSubstitution.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/io/GLockFileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GPreferencesTestLocal {

using GDictTextTestSupport::PrefOf;
using GDictTextTestSupport::SetPref;
using GTestSupport::Utf8Of;

// A memory module that records its destruction and flushes, and can be told
// to fail its flush.
class TestModule : public GPrefMemoryModule {
public:
    explicit TestModule(std::vector<std::string>* ioLog = nullptr, const char* inName = "") : fLog(ioLog), fName(inName) {}
    ~TestModule() override
    {
        if (fLog != nullptr)
            fLog->push_back(std::string("deleted ") + fName);
    }
    void FlushPrefs() override
    {
        if (fLog != nullptr)
            fLog->push_back(std::string("flushed ") + fName);
        if (fFailFlush != 0)
            throw GCustomException(fFailFlush, GString(fName));
        GPrefMemoryModule::FlushPrefs();
    }

    int32_t fFailFlush = 0;

private:
    std::vector<std::string>* fLog;
    const char* fName;
};

// Replaces the folder "C:/Data" by "%Data%" in path values.
class DataFolderSubstitution : public GVariableSubstitution {
public:
    explicit DataFolderSubstitution(int32_t inTypes, std::vector<std::string>* ioLog = nullptr)
        : fTypes(inTypes), fLog(ioLog)
    {
    }
    ~DataFolderSubstitution() override
    {
        if (fLog != nullptr)
            fLog->push_back("substitution deleted");
    }
    void ToVariables(GString& ioText) const override { ioText.Replace(0, GString("C:/Data"), GString("%Data%")); }
    void FromVariables(GString& ioText) const override { ioText.Replace(0, GString("%Data%"), GString("C:/Data")); }
    bool WillProcessStringTypes(StringType inType) const override { return (inType & fTypes) != 0; }

private:
    int32_t fTypes;
    std::vector<std::string>* fLog;
};

// Starts the store for each test and stops it afterwards.
class GPreferencesTest : public GDictTextTestSupport::GDictTextTestBase {
protected:
    void SetUp() override
    {
        GPlatformStringTestBase::SetUp();
        GPreferences::Initialize();
    }
    void TearDown() override
    {
        try {
            GPreferences::Finalize();
        } catch (const GException&) {
        }
        GPlatformStringTestBase::TearDown();
    }

    // Installs a new owned memory module under the key.
    static GPrefModule& Install(int32_t inKey)
    {
        GPrefModule* module = new GPrefMemoryModule;
        GPreferences::SetPrefModule(inKey, module, true);
        return *module;
    }
};

// The store's value (UTF-8) of the preference, from the first module that has it.
std::string PreferenceOf(const char* inGroup, const char* inName)
{
    return Utf8Of(GPreferences::Get(GBuffer(inGroup), GBuffer(inName)));
}

// ---- The module table and the order of search ----------------------------------------------

TEST_F(GPreferencesTest, SearchGoesFromTheHighestKeyDownAndTheFirstHolderWins)
{
    GPrefModule& memory = Install(-5);
    GPrefModule& user = Install(-3);
    GPrefModule& system = Install(-4);
    EXPECT_EQ(GPreferences::GetPrefModule(-3), &user);
    EXPECT_EQ(GPreferences::GetPrefModule(-1), nullptr);

    SetPref(memory, "G", "n", "memory");
    EXPECT_EQ(PreferenceOf("G", "n"), "memory");
    SetPref(system, "G", "n", "system");
    EXPECT_EQ(PreferenceOf("G", "n"), "system");
    GPreferences::Set(-3, GBuffer("G"), GBuffer("n"), GString("user"));
    EXPECT_EQ(PreferenceOf("G", "n"), "user");
    EXPECT_EQ(PrefOf(user, "G", "n"), "user");

    // An empty value still counts as held.
    SetPref(user, "G", "e", "");
    SetPref(system, "G", "e", "system");
    EXPECT_EQ(PreferenceOf("G", "e"), "");
    EXPECT_EQ(&GPreferences::Get(GBuffer("G"), GBuffer("missing")), &GString::cEmptyString);

    // Any other key takes its place in the order: 7 comes before -3.
    GPrefModule& seven = Install(7);
    SetPref(seven, "G", "n", "seven");
    EXPECT_EQ(PreferenceOf("G", "n"), "seven");
}

TEST_F(GPreferencesTest, TheSharedDomainIsSkippedWhenReadingOtherGroups)
{
    GPrefModule& shared = Install(-2);
    GPrefModule& system = Install(-4);
    SetPref(shared, "G", "n", "shared");
    EXPECT_EQ(PreferenceOf("G", "n"), "");
    EXPECT_TRUE(GPreferences::Has(GBuffer("G"), GBuffer("n")));  // Has asks every module
    SetPref(system, "G", "n", "system");
    EXPECT_EQ(PreferenceOf("G", "n"), "system");
}

TEST_F(GPreferencesTest, ReinstallingAKeyReplacesTheModuleInPlace)
{
    std::vector<std::string> log;
    GPreferences::SetPrefModule(-3, new TestModule(&log, "first"), true);
    TestModule borrowed(&log, "borrowed");
    GPreferences::SetPrefModule(-3, &borrowed, false);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted first"}));
    EXPECT_EQ(GPreferences::GetPrefModule(-3), &borrowed);

    // Replacing a borrowed module does not delete it; the same owned module
    // installed again is kept.
    TestModule* owned = new TestModule(&log, "owned");
    GPreferences::SetPrefModule(-3, owned, true);
    GPreferences::SetPrefModule(-3, owned, true);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted first"}));

    GPreferences::RemovePrefModule(-3);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted first", "deleted owned"}));
    EXPECT_EQ(GPreferences::GetPrefModule(-3), nullptr);
    GPreferences::RemovePrefModule(-3);

    // Installing no module removes the entry.
    GPreferences::SetPrefModule(-3, new TestModule(&log, "last"), true);
    GPreferences::SetPrefModule(-3, nullptr, true);
    EXPECT_EQ(log.back(), "deleted last");
    EXPECT_EQ(GPreferences::GetPrefModule(-3), nullptr);
}

TEST_F(GPreferencesTest, OneDomainOperationsNeedAModuleOnlyToWrite)
{
    Install(-4);
    EXPECT_FALSE(GPreferences::Has(-3, GBuffer("G"), GBuffer("n")));
    EXPECT_EQ(&GPreferences::Get(-3, GBuffer("G"), GBuffer("n")), &GString::cEmptyString);
    GTable<GBuffer> names;
    GPreferences::GetGroupNames(-3, names);
    EXPECT_TRUE(names.IsEmpty());
    GPreferences::Remove(-3, GBuffer("G"), GBuffer("n"));
    GPreferences::Remove(-3, GBuffer("G"));

    for (int step = 0; step < 4; ++step) {
        try {
            switch (step) {
            case 0: GPreferences::Set(-3, GBuffer("G"), GBuffer("n"), GString("v")); break;
            case 1: GPreferences::SetIgnoreTemp(-3, GBuffer("G"), GBuffer("n"), GString("v")); break;
            case 2: GPreferences::SetScramble(-3, GBuffer("G"), GBuffer("n"), GString("v")); break;
            default: GPreferences::SetDefault(-3, GBuffer("G"), GBuffer("n"), GString("v")); break;
            }
            ADD_FAILURE() << "no exception at step " << step;
        } catch (const GSimpleException& e) {
            EXPECT_EQ(e.GetExceptionID(), GMessageIDs::cInvalidParameter);
        }
    }
    EXPECT_FALSE(GPreferences::Has(GBuffer("G"), GBuffer("n")));
}

TEST_F(GPreferencesTest, DomainOperationsReachTheirModule)
{
    GPrefModule& user = Install(-3);
    GPrefModule& system = Install(-4);
    GPreferences::Set(-4, GBuffer("G"), GBuffer("a"), GString("1"));
    GPreferences::Set(-4, GBuffer("H"), GBuffer("b"), GString("2"));
    EXPECT_TRUE(GPreferences::Has(-4, GBuffer("G"), GBuffer("a")));
    EXPECT_FALSE(GPreferences::Has(-3, GBuffer("G"), GBuffer("a")));
    EXPECT_EQ(Utf8Of(GPreferences::Get(-4, GBuffer("G"), GBuffer("a"))), "1");
    EXPECT_FALSE(user.IsDirty());

    GTable<GBuffer> names;
    GPreferences::GetGroupNames(-4, names);
    EXPECT_EQ(names.GetCount(), 2);

    GPreferences::Remove(-4, GBuffer("G"), GBuffer("a"));
    EXPECT_FALSE(system.Has(GBuffer("G"), GBuffer("a")));
    GPreferences::Remove(-4, GBuffer("H"));
    names.RemoveAll();
    GPreferences::GetGroupNames(-4, names);
    EXPECT_EQ(names.GetCount(), 1);  // "G", now empty, stays

    GPreferences::SetDefault(-3, GBuffer("G"), GBuffer("d"), GString("default"));
    EXPECT_EQ(PrefOf(user, "G", "d"), "default");
    GPreferences::Set(-3, GBuffer("G"), GBuffer("e"), GString(""));
    GPreferences::SetDefault(-3, GBuffer("G"), GBuffer("d"), GString("other"));
    GPreferences::SetDefault(-3, GBuffer("G"), GBuffer("e"), GString("other"));
    EXPECT_EQ(PrefOf(user, "G", "d"), "default");
    EXPECT_EQ(PrefOf(user, "G", "e"), "");
}

TEST_F(GPreferencesTest, ModuleWideOperationsReachEveryModule)
{
    GPrefModule& user = Install(-3);
    GPrefModule& system = Install(-4);
    EXPECT_FALSE(GPreferences::IsDirty());
    SetPref(system, "G", "a", "1");
    EXPECT_TRUE(GPreferences::IsDirty());
    GPreferences::FlushPrefs();
    EXPECT_FALSE(GPreferences::IsDirty());

    GPreferences::StartUsingTempModules();
    SetPref(user, "G", "t", "temp");
    SetPref(system, "G", "a", "temp");
    GPreferences::EndUsingTempModules(false);
    EXPECT_FALSE(user.Has(GBuffer("G"), GBuffer("t")));
    EXPECT_EQ(PrefOf(system, "G", "a"), "1");

    SetPref(system, "G", "a", "2");
    GPreferences::Refresh();
    EXPECT_EQ(PrefOf(system, "G", "a"), "1");

    GPrefMemoryModule update;
    SetPref(update, "U", "u", "merged");
    GTable<GPair<int32_t, GPrefModule*>> pairs;
    pairs.Append(GMakePair<int32_t, GPrefModule*>(-4, &update));
    pairs.Append(GMakePair<int32_t, GPrefModule*>(-9, &update));  // not installed: skipped
    GPreferences::UpdatePreferencesWith(pairs);
    EXPECT_EQ(PrefOf(system, "U", "u"), "merged");
    EXPECT_FALSE(user.Has(GBuffer("U"), GBuffer("u")));
}

TEST_F(GPreferencesTest, EncodingGoesToEveryModule)
{
    EXPECT_EQ(GPreferences::GetEncoding(), GUnicodeEncoding::GetInstance());
    GPrefModule& user = Install(-3);
    GPrefModule& system = Install(-4);
    GPreferences::SetEncoding(GUTF8Encoding::GetInstance());
    EXPECT_EQ(GPreferences::GetEncoding(), GUTF8Encoding::GetInstance());
    EXPECT_EQ(user.GetEncoding(), GUTF8Encoding::GetInstance());
    EXPECT_EQ(system.GetEncoding(), GUTF8Encoding::GetInstance());
}

// ---- Typed values ------------------------------------------------------------------------------

TEST_F(GPreferencesTest, TypedValuesAreStoredAsText)
{
    GPrefModule& user = Install(-3);
    GPreferences::Set(-3, GBuffer("T"), GBuffer("int"), int32_t(-42));
    GPreferences::Set(-3, GBuffer("T"), GBuffer("yes"), true);
    GPreferences::Set(-3, GBuffer("T"), GBuffer("no"), false);
    GPreferences::Set(-3, GBuffer("T"), GBuffer("real"), 2.5);
    GPreferences::Set(-3, GBuffer("T"), GBuffer("text"), "plain");
    EXPECT_EQ(PrefOf(user, "T", "int"), "-42");
    EXPECT_EQ(PrefOf(user, "T", "yes"), "true");
    EXPECT_EQ(PrefOf(user, "T", "no"), "false");
    EXPECT_EQ(PrefOf(user, "T", "real"), "2.5");
    EXPECT_EQ(PrefOf(user, "T", "text"), "plain");

    EXPECT_EQ(GPreferences::GetInt32(GBuffer("T"), GBuffer("int")), -42);
    EXPECT_DOUBLE_EQ(GPreferences::GetReal(GBuffer("T"), GBuffer("real")), 2.5);
    EXPECT_TRUE(GPreferences::GetBool(GBuffer("T"), GBuffer("yes")));
    EXPECT_FALSE(GPreferences::GetBool(GBuffer("T"), GBuffer("no")));

    int32_t number = 0;
    bool flag = false;
    double real = 0;
    GString text;
    GPreferences::Get(GBuffer("T"), GBuffer("int"), number);
    GPreferences::Get(GBuffer("T"), GBuffer("yes"), flag);
    GPreferences::Get(GBuffer("T"), GBuffer("real"), real);
    GPreferences::Get(GBuffer("T"), GBuffer("text"), text);
    EXPECT_EQ(number, -42);
    EXPECT_TRUE(flag);
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_EQ(Utf8Of(text), "plain");

    for (double value : {0.1, -123456.789, 1e-7, 3e300}) {
        GPreferences::Set(-3, GBuffer("T"), GBuffer("r"), value);
        EXPECT_DOUBLE_EQ(GPreferences::GetReal(GBuffer("T"), GBuffer("r")), value);
    }
}

TEST_F(GPreferencesTest, DateValuesAreStoredAsPDFDates)
{
    GPrefModule& user = Install(-3);
    GDateTime written(false);
    ASSERT_NE(written.SetFromPDFDateTime(GBuffer("D:19160228024833+01'00'")), GDateTime::cPDFDateInvalid);
    GPreferences::Set(-3, GBuffer("D"), GBuffer("when"), written);
    EXPECT_EQ(PrefOf(user, "D", "when"), "D:19160228024833+01'00'");
    EXPECT_TRUE(GPreferences::GetDateTime(GBuffer("D"), GBuffer("when")) == written);

    GDateTime read(false);
    EXPECT_TRUE(GPreferences::Get(GBuffer("D"), GBuffer("when"), read));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.GetOffsetHours(), 1);

    // A missing name and a text that is no date read as now, in UTC.
    SetPref(user, "D", "bad", "yesterday");
    for (const char* name : {"missing", "bad"}) {
        SCOPED_TRACE(name);
        const GDateTime now(true);
        EXPECT_TRUE(GDateTime::AreEqual(GPreferences::GetDateTime(GBuffer("D"), GBuffer(name)), now, 120.0));
        GDateTime value(false);
        EXPECT_FALSE(GPreferences::Get(GBuffer("D"), GBuffer(name), value));
        EXPECT_TRUE(GDateTime::AreEqual(value, now, 120.0));
    }
}

TEST_F(GPreferencesTest, OnlyTheExactTextTrueIsTrue)
{
    GPrefModule& user = Install(-3);
    for (const char* text : {"TRUE", "True", "1", "", "yes"}) {
        SetPref(user, "B", "flag", text);
        EXPECT_FALSE(GPreferences::GetBool(GBuffer("B"), GBuffer("flag"))) << text;
    }
    EXPECT_FALSE(GPreferences::GetBool(GBuffer("B"), GBuffer("missing")));
    EXPECT_EQ(GPreferences::GetInt32(GBuffer("B"), GBuffer("missing")), 0);
}

TEST_F(GPreferencesTest, ScrambledValuesReadBack)
{
    GPrefModule& user = Install(-3);
    GPreferences::SetScramble(-3, GBuffer("S"), GBuffer("secret"), GString("pass word"));
    GPreferences::SetScramble(-3, GBuffer("S"), GBuffer("number"), int32_t(1234));
    EXPECT_NE(PrefOf(user, "S", "secret"), "pass word");
    EXPECT_EQ(Utf8Of(GPreferences::GetUnscramble(GBuffer("S"), GBuffer("secret"))), "pass word");
    EXPECT_EQ(GPreferences::GetUnscrambleInt32(GBuffer("S"), GBuffer("number")), 1234);
}

TEST_F(GPreferencesTest, PathValuesPassThroughTheSubstitutionsOfTheirKind)
{
    GPrefModule& user = Install(-3);
    GPreferences::Set(-3, GBuffer("P"), GBuffer("plain"), GPathName("C:/Data/a.pdf"));
    EXPECT_EQ(PrefOf(user, "P", "plain"), "C:/Data/a.pdf");

    GPreferences::AddVariableSubstitution(
        GAutoPtr<GVariableSubstitution, GDeletePtr>(new DataFolderSubstitution(2)));  // other kinds only
    GPreferences::Set(-3, GBuffer("P"), GBuffer("other"), GPathName("C:/Data/a.pdf"));
    EXPECT_EQ(PrefOf(user, "P", "other"), "C:/Data/a.pdf");

    GPreferences::AddVariableSubstitution(
        GAutoPtr<GVariableSubstitution, GDeletePtr>(new DataFolderSubstitution(GVariableSubstitution::cPathStringType)));
    GPreferences::Set(-3, GBuffer("P"), GBuffer("path"), GPathName("C:/Data/a.pdf"));
    EXPECT_EQ(PrefOf(user, "P", "path"), "%Data%/a.pdf");
    EXPECT_EQ(Utf8Of(GPreferences::GetPathName(GBuffer("P"), GBuffer("path")).GetCrossPlatformString()),
              "C:/Data/a.pdf");
    GPathName path;
    GPreferences::Get(GBuffer("P"), GBuffer("path"), path);
    EXPECT_EQ(Utf8Of(path.GetCrossPlatformString()), "C:/Data/a.pdf");
    EXPECT_TRUE(GPreferences::GetPathName(GBuffer("P"), GBuffer("missing")).IsEmpty());
}

// ---- Sharing ---------------------------------------------------------------------------------------

TEST_F(GPreferencesTest, SharedGroupsAreReadFromAndWrittenToTheSharedDomain)
{
    GPrefModule& shared = Install(-2);
    GPrefModule& user = Install(-3);
    SetPref(user, "G", "n", "user");
    SetPref(shared, "G", "n", "shared");
    EXPECT_FALSE(GPreferences::IsPrefSharing(GBuffer("G")));
    EXPECT_EQ(PreferenceOf("G", "n"), "user");

    SetPref(user, "PrefSharing", "G", "true");
    EXPECT_TRUE(GPreferences::IsPrefSharing(GBuffer("G")));
    EXPECT_EQ(PreferenceOf("G", "n"), "shared");
    EXPECT_EQ(Utf8Of(GPreferences::Get(-3, GBuffer("G"), GBuffer("n"))), "user");  // one domain reads itself

    GPreferences::Set(-3, GBuffer("G"), GBuffer("n"), GString("written"));
    GPreferences::SetIgnoreTemp(-3, GBuffer("G"), GBuffer("m"), GString("also"));
    EXPECT_EQ(PrefOf(shared, "G", "n"), "written");
    EXPECT_EQ(PrefOf(shared, "G", "m"), "also");
    EXPECT_EQ(PrefOf(user, "G", "n"), "user");
}

TEST_F(GPreferencesTest, ThePrefSharingGroupIsNeverShared)
{
    GPrefModule& shared = Install(-2);
    GPrefModule& user = Install(-3);
    SetPref(user, "PrefSharing", "PrefSharing", "true");
    EXPECT_FALSE(GPreferences::IsPrefSharing(GBuffer("PrefSharing")));
    GPreferences::Set(-3, GBuffer("PrefSharing"), GBuffer("G"), GString("true"));
    EXPECT_EQ(PrefOf(user, "PrefSharing", "G"), "true");
    EXPECT_FALSE(shared.Has(GBuffer("PrefSharing"), GBuffer("G")));
    // "true" under "PrefSharing" only counts in the modules other than -2.
    SetPref(shared, "PrefSharing", "H", "true");
    EXPECT_FALSE(GPreferences::IsPrefSharing(GBuffer("H")));
}

TEST_F(GPreferencesTest, SettingSharingCopiesWhatTheSharedDomainLacks)
{
    GPrefModule& shared = Install(-2);
    GPrefModule& user = Install(-3);
    GPrefModule& system = Install(-4);
    SetPref(shared, "G", "kept", "shared");
    SetPref(user, "G", "kept", "user");
    SetPref(user, "G", "both", "user");
    SetPref(system, "G", "both", "system");
    SetPref(system, "G", "sys", "system");

    GPreferences::SetPrefSharing(-3, GBuffer("G"), true);
    EXPECT_EQ(PrefOf(user, "PrefSharing", "G"), "true");
    EXPECT_EQ(PrefOf(shared, "G", "kept"), "shared");
    EXPECT_EQ(PrefOf(shared, "G", "both"), "user");
    EXPECT_EQ(PrefOf(shared, "G", "sys"), "system");
    EXPECT_EQ(PreferenceOf("G", "both"), "user");

    GPreferences::SetPrefSharing(-3, GBuffer("G"), false);
    EXPECT_EQ(PrefOf(user, "PrefSharing", "G"), "false");
    EXPECT_EQ(PreferenceOf("G", "kept"), "user");
}

TEST_F(GPreferencesTest, RefreshCopiesSharedGroupsAgain)
{
    GPrefModule& shared = Install(-2);
    GPrefModule& user = Install(-3);
    SetPref(user, "PrefSharing", "G", "true");
    SetPref(user, "G", "n", "user");
    user.FlushPrefs();  // the memory module's saved copy
    EXPECT_FALSE(shared.Has(GBuffer("G"), GBuffer("n")));
    GPreferences::Refresh();
    EXPECT_EQ(PrefOf(shared, "G", "n"), "user");
}

TEST_F(GPreferencesTest, WithoutASharedDomainSharedGroupsStayLocal)
{
    GPrefModule& user = Install(-3);
    SetPref(user, "PrefSharing", "G", "true");
    GPreferences::Set(-3, GBuffer("G"), GBuffer("n"), GString("v"));
    EXPECT_EQ(PrefOf(user, "G", "n"), "v");
    EXPECT_EQ(PreferenceOf("G", "n"), "v");
    GPreferences::CopySharedPreferences();
}

// ---- Shut-down -----------------------------------------------------------------------------------------

TEST_F(GPreferencesTest, FinalizeSavesEveryModuleThenReportsTheFirstFailure)
{
    std::vector<std::string> log;
    TestModule* first = new TestModule(&log, "first");
    TestModule* second = new TestModule(&log, "second");
    TestModule* third = new TestModule(&log, "third");
    TestModule borrowed(&log, "borrowed");
    second->fFailFlush = 2454;
    third->fFailFlush = 2464;
    GPreferences::SetPrefModule(-2, first, true);
    GPreferences::SetPrefModule(-3, second, true);
    GPreferences::SetPrefModule(-4, &borrowed, false);
    GPreferences::SetPrefModule(-5, third, true);
    GPreferences::AddVariableSubstitution(GAutoPtr<GVariableSubstitution, GDeletePtr>(new DataFolderSubstitution(1, &log)));

    try {
        GPreferences::Finalize();
        ADD_FAILURE() << "no exception";
    } catch (const GCustomException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2454);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"flushed first", "flushed second", "flushed borrowed", "flushed third",
                                             "deleted third", "deleted second", "deleted first",
                                             "substitution deleted"}));
    EXPECT_EQ(GPreferences::GetPrefModule(-3), nullptr);
    EXPECT_EQ(GPreferences::GetEncoding(), nullptr);

    // The store starts again from nothing.
    GPreferences::Initialize();
    EXPECT_EQ(GPreferences::GetEncoding(), GUnicodeEncoding::GetInstance());
}

TEST_F(GPreferencesTest, FlushStopsAtTheFirstFailureAndKeepsTheChanges)
{
    TestModule* failing = new TestModule(nullptr, "failing");
    failing->fFailFlush = 2464;
    GPreferences::SetPrefModule(-3, failing, true);
    GPrefModule& system = Install(-4);
    SetPref(system, "G", "n", "v");
    EXPECT_THROW(GPreferences::FlushPrefs(), GCustomException);
    EXPECT_TRUE(system.IsDirty());
    failing->fFailFlush = 0;
    GPreferences::FlushPrefs();
    EXPECT_FALSE(system.IsDirty());
}

// ---- Default modules ---------------------------------------------------------------------------

typedef GFileSystemBase<PWin32FileSystemImp> FileSystem;

// The store started, and the preference folders (special folders 35 and 33)
// pointed at folders of the test's own.
class GPreferencesDefaultModulesTest : public GLockFileTestSupport::GLockFileTestBase {
protected:
    void SetUp() override
    {
        GLockFileTestBase::SetUp();
        GPreferences::Initialize();
        fUserFolder = At("user");
        fCommonFolder = At("common");
        GLockFileTestSupport::MakeFolder(fUserFolder);
        GLockFileTestSupport::MakeFolder(fCommonFolder);
        FileSystem::AddSpecialPath(35, fUserFolder);
        FileSystem::AddSpecialPath(33, fCommonFolder);
    }
    void TearDown() override
    {
        try {
            GPreferences::Finalize();
        } catch (const GException&) {
        }
        FileSystem::RemoveSpecialPath(35);
        FileSystem::RemoveSpecialPath(33);
        GLockFileTestBase::TearDown();
    }

    GPathName fUserFolder;
    GPathName fCommonFolder;
};

TEST_F(GPreferencesDefaultModulesTest, EveryBitInstallsItsModuleInItsFolder)
{
    {
        // A system-wide file that is there already.
        GPrefFileModule seed(fCommonFolder / GPathName("App.sprefs"), GUnicodeEncoding::GetInstance());
        SetPref(seed, "General", "Unit", "cm");
        seed.FlushPrefs();
    }
    GPreferences::SetDefaultModules(GString("App"), 15);

    const GPrefFileModule* user = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(-3));
    const GPrefSharedFileModule* shared = dynamic_cast<GPrefSharedFileModule*>(GPreferences::GetPrefModule(-2));
    const GPrefFileModule* system = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(-4));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(dynamic_cast<GPrefMemoryModule*>(GPreferences::GetPrefModule(-5)), nullptr);
    EXPECT_TRUE(user->GetPathName() == fUserFolder / GPathName("App.uprefs"));
    EXPECT_TRUE(shared->GetPathName() == fUserFolder / GPathName("Orlavex.uprefs"));
    EXPECT_TRUE(system->GetPathName() == fCommonFolder / GPathName("App.sprefs"));

    EXPECT_EQ(PreferenceOf("General", "Unit"), "cm") << "the system file was read when installed";
    EXPECT_FALSE(GLockFileTestSupport::Exists(user->GetPathName())) << "nothing written before a flush";

    GPreferences::Set(-3, GBuffer("General"), GBuffer("Unit"), GString("mm"));
    GPreferences::Set(-2, GBuffer("Shared"), GBuffer("Key"), GString("v"));
    GPreferences::Set(-5, GBuffer("Session"), GBuffer("Key"), GString("w"));
    GPreferences::FlushPrefs();
    EXPECT_EQ(PreferenceOf("General", "Unit"), "mm");
    EXPECT_EQ(GLockFileTestSupport::ReadBytes(user->GetPathName()).substr(0, 2), "\xFF\xFE") << "UTF-16";
    EXPECT_EQ(GLockFileTestSupport::ReadBytes(shared->GetPathName()).substr(0, 2), "\xFF\xFE") << "UTF-16";
}

TEST_F(GPreferencesDefaultModulesTest, OnlyTheNamedModulesAreInstalledAndReplaceTheirKeys)
{
    GPreferences::SetDefaultModules(GString("App"), GPreferences::cUserFileModule | GPreferences::cMemoryModule);
    EXPECT_NE(GPreferences::GetPrefModule(-3), nullptr);
    EXPECT_NE(GPreferences::GetPrefModule(-5), nullptr);
    EXPECT_EQ(GPreferences::GetPrefModule(-2), nullptr);
    EXPECT_EQ(GPreferences::GetPrefModule(-4), nullptr);

    GPreferences::SetDefaultModules(GString("Other"), GPreferences::cUserFileModule);
    const GPrefFileModule* user = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(-3));
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->GetPathName() == fUserFolder / GPathName("Other.uprefs"));
    EXPECT_NE(GPreferences::GetPrefModule(-5), nullptr);

    GPreferences::SetDefaultModules(GString("App"), 0);
    EXPECT_EQ(GPreferences::GetPrefModule(-3), user) << "no bit, no change";
}

}  // namespace GPreferencesTestLocal
}  // namespace
