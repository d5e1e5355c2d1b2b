// Preference modules: values under group and key, the dirty flag, temporary
// phases, merging, and the memory module's saved copy and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GMemoryInStream.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPrefModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GPrefModuleTestLocal {

using GDictTextTestSupport::Dump;
using GDictTextTestSupport::PrefOf;
using GDictTextTestSupport::SetPref;
using GStringTestSupport::UTF8;
using GTestSupport::StringOf;
using GTestSupport::Utf8Of;

typedef std::map<std::string, std::map<std::string, std::string>> GroupEntries;

class GPrefModuleTest : public GDictTextTestSupport::GDictTextTestBase {};

// A module whose backing counts its calls and whose Set is overridden, so
// tests can see what goes through the virtual operations.
class CountingModule : public GPrefModule {
public:
    CountingModule() : GPrefModule(GUnicodeEncoding::GetInstance()) {}
    void Set(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue) override
    {
        ++fSets;
        GPrefModule::Set(inGroup, inKey, inValue);
    }
    GroupEntries Contents() const { return Dump(GetGroups()); }

    int fSets = 0;
    int fReads = 0;
    int fWrites = 0;

protected:
    void ReadDict() override { ++fReads; }
    void WriteDict() override
    {
        ++fWrites;
        SetDirty(false);
    }
};

std::vector<std::string> Names(const GTable<GBuffer>& inTable)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        names.push_back(StringOf(inTable[i]));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(GPrefModuleTest, MissingValuesAreTheEmptyStringAndCreateNothing)
{
    CountingModule module;
    EXPECT_EQ(&module.Get(GBuffer("G"), GBuffer("k")), &GString::cEmptyString);
    SetPref(module, "G", "other", "1");
    module.SetDirty(false);
    EXPECT_EQ(&module.Get(GBuffer("G"), GBuffer("k")), &GString::cEmptyString);
    EXPECT_EQ(&module.Get(GBuffer("H"), GBuffer("k")), &GString::cEmptyString);
    EXPECT_FALSE(module.Has(GBuffer("G"), GBuffer("k")));
    EXPECT_FALSE(module.Has(GBuffer("H"), GBuffer("k")));
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"other", "1"}}}}));
}

TEST_F(GPrefModuleTest, ChangesSetTheDirtyFlagEvenWhenNothingChanges)
{
    CountingModule module;
    EXPECT_FALSE(module.IsDirty());
    SetPref(module, "G", "k", "v");
    EXPECT_TRUE(module.IsDirty());
    EXPECT_TRUE(module.Has(GBuffer("G"), GBuffer("k")));
    EXPECT_EQ(PrefOf(module, "G", "k"), "v");

    module.SetDirty(false);
    module.Remove(GBuffer("G"), GBuffer("absent"));
    EXPECT_TRUE(module.IsDirty());
    module.SetDirty(false);
    module.RemoveGroup(GBuffer("absent"));
    EXPECT_TRUE(module.IsDirty());

    module.FlushPrefs();
    EXPECT_EQ(module.fWrites, 1);
    EXPECT_FALSE(module.IsDirty());
    module.Refresh();
    EXPECT_EQ(module.fReads, 1);
}

TEST_F(GPrefModuleTest, RemovingTheLastKeyKeepsTheGroupButNotItsText)
{
    GPrefMemoryModule module;
    SetPref(module, "Keep", "k", "v");
    SetPref(module, "Empty", "k", "v");
    module.Remove(GBuffer("Empty"), GBuffer("k"));
    GTable<GBuffer> names;
    names.Append(GBuffer("already there"));
    module.GetGroupNames(names);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Empty", "Keep", "already there"}));

    GString text;
    module.GetPrefsData(text);
    EXPECT_EQ(Utf8Of(text).find("Empty"), std::string::npos);
    EXPECT_EQ(GPrefMemoryModule(text).Get(GBuffer("Keep"), GBuffer("k")), GString("v"));

    module.RemoveGroup(GBuffer("Keep"));
    names.RemoveAll();
    module.GetGroupNames(names);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Empty"}));
}

TEST_F(GPrefModuleTest, GroupPreferencesCopyEntriesOrAppendKeys)
{
    CountingModule module;
    SetPref(module, "G", "a", "1");
    SetPref(module, "G", "b", "2");

    GDict<GBuffer, GString> values;
    values.Set(GBuffer("stale"), GString("x"));
    module.GetGroupPreferences(GBuffer("G"), values);
    EXPECT_EQ(GDictTextTestSupport::Dump(values), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    module.GetGroupPreferences(GBuffer("missing"), values);
    EXPECT_TRUE(values.IsEmpty());

    GTable<GBuffer> keys;
    keys.Append(GBuffer("z"));
    module.GetGroupPreferences(GBuffer("G"), keys);
    module.GetGroupPreferences(GBuffer("missing"), keys);
    EXPECT_EQ(Names(keys), (std::vector<std::string>{"a", "b", "z"}));
}

// ---- Temporary phases ---------------------------------------------------------------------

TEST_F(GPrefModuleTest, PhaseEndedWithoutKeepRestoresGroupsAndDirtyFlag)
{
    for (bool dirtyBefore : {false, true}) {
        CountingModule module;
        SetPref(module, "G", "a", "1");
        SetPref(module, "H", "b", "2");
        module.SetDirty(dirtyBefore);
        const GroupEntries before = module.Contents();

        module.StartUsingTempModule();
        SetPref(module, "G", "a", "changed");
        SetPref(module, "New", "n", "x");
        module.RemoveGroup(GBuffer("H"));
        EXPECT_TRUE(module.IsDirty());
        module.EndUsingTempModule(false);

        EXPECT_EQ(module.Contents(), before);
        EXPECT_EQ(module.IsDirty(), dirtyBefore);
    }
}

TEST_F(GPrefModuleTest, SetIgnoreTempSurvivesTheRollBackAndLeavesTheModuleDirty)
{
    CountingModule module;
    SetPref(module, "G", "a", "1");
    module.SetDirty(false);
    module.StartUsingTempModule();
    SetPref(module, "G", "a", "temporary");
    module.SetIgnoreTemp(GBuffer("G"), GBuffer("kept"), GString("k"));
    module.SetIgnoreTemp(GBuffer("NewGroup"), GBuffer("kept"), GString("n"));
    module.EndUsingTempModule(false);
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"a", "1"}, {"kept", "k"}}}, {"NewGroup", {{"kept", "n"}}}}));
    EXPECT_TRUE(module.IsDirty());

    // Outside a phase it is a plain Set.
    module.SetIgnoreTemp(GBuffer("G"), GBuffer("a"), GString("2"));
    EXPECT_EQ(PrefOf(module, "G", "a"), "2");
}

TEST_F(GPrefModuleTest, KeepFromAnyNestedEndKeepsTheWholePhase)
{
    CountingModule module;
    module.StartUsingTempModule();
    SetPref(module, "G", "outer", "1");
    module.StartUsingTempModule();
    SetPref(module, "G", "inner", "2");
    module.EndUsingTempModule(true);
    SetPref(module, "G", "after", "3");
    module.EndUsingTempModule(false);
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"outer", "1"}, {"inner", "2"}, {"after", "3"}}}}));
    EXPECT_TRUE(module.IsDirty());

    // The keep flag does not carry over into the next phase.
    module.SetDirty(false);
    module.StartUsingTempModule();
    SetPref(module, "G", "outer", "changed");
    module.EndUsingTempModule(false);
    EXPECT_EQ(PrefOf(module, "G", "outer"), "1");
    EXPECT_FALSE(module.IsDirty());
}

TEST_F(GPrefModuleTest, EndWithoutStartChangesNothing)
{
    CountingModule module;
    SetPref(module, "G", "a", "1");
    module.EndUsingTempModule(false);
    module.EndUsingTempModule(true);
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"a", "1"}}}}));
    EXPECT_TRUE(module.IsDirty());
}

// ---- Merging ------------------------------------------------------------------------------------

TEST_F(GPrefModuleTest, UpdateWithSetsEveryValueThroughTheVirtualSet)
{
    GPrefMemoryModule other;
    SetPref(other, "G", "a", "new");
    SetPref(other, "H", "b", "2");
    other.Set(GBuffer("E"), GBuffer("gone"), GString("x"));
    other.Remove(GBuffer("E"), GBuffer("gone"));

    CountingModule module;
    SetPref(module, "G", "a", "old");
    SetPref(module, "G", "c", "3");
    module.SetDirty(false);
    module.fSets = 0;
    module.UpdateWith(other);
    EXPECT_EQ(module.fSets, 2);
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"a", "new"}, {"c", "3"}}}, {"H", {{"b", "2"}}}}));

    // Merging a module with nothing in it leaves a clean module clean.
    module.SetDirty(false);
    module.UpdateWith(GPrefMemoryModule());
    EXPECT_FALSE(module.IsDirty());

    module.UpdateWith(module);
    EXPECT_EQ(module.Contents(), (GroupEntries{{"G", {{"a", "new"}, {"c", "3"}}}, {"H", {{"b", "2"}}}}));
}

TEST_F(GPrefModuleTest, EncodingIsReferenceCounted)
{
    CountingModule module;
    EXPECT_EQ(module.GetEncoding(), GUnicodeEncoding::GetInstance());
    module.SetEncoding(GUTF8Encoding::GetInstance());
    EXPECT_EQ(module.GetEncoding(), GUTF8Encoding::GetInstance());
    module.SetEncoding(nullptr);
    EXPECT_EQ(module.GetEncoding(), nullptr);
}

// ---- The memory module ---------------------------------------------------------------------------

TEST_F(GPrefModuleTest, MemoryModuleRevertsUnlessFlushed)
{
    GPrefMemoryModule module(UTF8("#BEGINPREFS\r\n\"G\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n#ENDPREFS\r\n"));
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(module.GetEncoding(), nullptr);
    EXPECT_EQ(PrefOf(module, "G", "a"), "1");

    SetPref(module, "G", "a", "2");
    module.Refresh();
    EXPECT_EQ(PrefOf(module, "G", "a"), "1");
    EXPECT_FALSE(module.IsDirty());

    SetPref(module, "G", "a", "3");
    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    SetPref(module, "G", "b", "4");
    module.Refresh();
    EXPECT_EQ(PrefOf(module, "G", "a"), "3");
    EXPECT_FALSE(module.Has(GBuffer("G"), GBuffer("b")));

    // A clean module commits nothing: a change marked clean is reverted.
    SetPref(module, "G", "a", "5");
    module.SetDirty(false);
    module.FlushPrefs();
    module.Refresh();
    EXPECT_EQ(PrefOf(module, "G", "a"), "3");
}

TEST_F(GPrefModuleTest, MemoryModuleReadsTextInItsOwnEncoding)
{
    const std::string list = "#BEGINPREFS\r\n\"G\"\r\n#BEGINDICT\r\n\"k\" \"S\xC3\xBC" "d\"\r\n#ENDDICT\r\n#ENDPREFS\r\n";
    const GPrefMemoryModule fromUTF8(UTF8(list));
    EXPECT_EQ(PrefOf(fromUTF8, "G", "k"), "S\xC3\xBC" "d");

    GString unicode = UTF8("\xEF\xBB\xBF" + list);
    unicode.EnsureUnicode();
    const GPrefMemoryModule fromUTF16(unicode);
    EXPECT_EQ(PrefOf(fromUTF16, "G", "k"), "S\xC3\xBC" "d");

    GString written;
    fromUTF16.GetPrefsData(written);
    const GPrefMemoryModule again(written);
    EXPECT_EQ(PrefOf(again, "G", "k"), "S\xC3\xBC" "d");

    const GPrefMemoryModule empty{GString()};
    GTable<GBuffer> names;
    empty.GetGroupNames(names);
    EXPECT_TRUE(names.IsEmpty());
}

// Settings text that does not parse whole is an error, not a part of the
// settings taken for all of them.
TEST_F(GPrefModuleTest, MemoryModuleRefusesMalformedText)
{
    const char* texts[] = {
        "#BEGINPREFS\r\n\"G\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n\"Bad\"\r\n#BEGINDICT\r\n\"k\"\r\n\"v\"\r\n",
        "not a preference list",
        "#BEGINPREFS\r\n\"G\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n#ENDDICT\r\n",
    };
    for (const char* text : texts) {
        try {
            GPrefMemoryModule module{GString(text)};
            ADD_FAILURE() << "no exception for " << text;
        } catch (const GSimpleException& e) {
            EXPECT_EQ(e.GetExceptionID(), GMessageIDs::cMalformedData);
        }
    }
}

}  // namespace GPrefModuleTestLocal
}  // namespace
