// Text variables: the percent scanner, expansion and extraction, the
// categories, the file-name rule, the values of the built-in variables, and
// the substitution of folder paths in preference values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GDateTime.h"
#include "core/GVariableMgr.h"
#include "core/GVariableSubstitutionImp.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GTextVariablesTestLocal {

using GTestSupport::Utf8Of;

// Checks how percent-delimited variables in text are expanded, listed and selected by category,
// and how folder paths are exchanged for placeholders and back. Most tests build a
// TestVariableMgr, whose overrides fix the clock, user and document values, and send text through
// Expand, which hands back both the result and the success flag. Expected folder texts come mostly
// from the GFileSystem special paths at run time, so they follow the temp and preference folders
// in use. The fixture starts the core framework before each test and finalizes it afterwards.
GString FromUTF8(const std::string& inText)
{
    return GString(inText.c_str(), GUTF8Encoding::GetInstance());
}

// Copies into a standard vector so that one EXPECT_EQ compares count, order and content together;
// an empty table gives an empty vector.
std::vector<std::string> AsVector(const GTable<GString>& inTable)
{
    std::vector<std::string> items;
    for (int32_t index = 0; index < inTable.GetCount(); ++index)
        items.push_back(Utf8Of(inTable[index]));
    return items;
}

// A manager with fixed values: 00:30:00 on 4 March 2021 at UTC+2 (22:30 on
// 3 March in UTC), user "Ann", company "Acme", document "Report", id "42",
// and one variable of its own, "%Custom%".
class TestVariableMgr : public GVariableMgr {
public:
    TestVariableMgr(bool inFriendly, VariableCategories inCategories) : GVariableMgr(inFriendly, inCategories) {}

    // Day comes before month: 4, 3, 2021 must print as 2021-03-04. The local and UTC dates differ
    // at this moment, so a conversion to UTC on the way would give 2021-03-03 and fail the %Date%
    // checks.
    GDateTime GetCurrentDateTime() const override { return GDateTime(4, 3, 2021, 0, 30, 0, 1, 2, 0); }
    void GetUserName(GString& outValue) const override { outValue = FromUTF8(fUserName); }
    void GetUserCompany(GString& outValue) const override { outValue = GString("Acme"); }
    void GetCurrentDocumentName(GString& outValue) const override { outValue = GString("Report"); }
    void GetUniqueID(GString& outValue) const override { outValue = GString("42"); }
    // The name arrives with its percent signs and is compared with exact case. Other names go on
    // to the base class, so the override adds one variable without hiding the base's handling.
    bool GetCustomVariable(const GString& inName, GString& outValue) const override
    {
        if (Utf8Of(inName) != "%Custom%")
            return GVariableMgr::GetCustomVariable(inName, outValue);
        outValue = GString("custom value");
        return true;
    }

    using GVariableMgr::DeselectVar;
    using GVariableMgr::SelectVar;

    // Read at each request, so a test can change it after construction. It is copied along with
    // the manager.
    std::string fUserName = "Ann";
};

class GTextVariablesTest : public testing::Test {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without the
    // framework. TearDown is still called.
    void SetUp() override { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }

    // Gives the path with backslashes and without a separator at its end; the expected texts add
    // their own.
    static std::string Native(int32_t inSpecialPath)
    {
        return Utf8Of(GFileSystem::GetSpecialPath(inSpecialPath).GetNativePathString());
    }
    // The result starts out filled, so a case that expects an empty string proves that ExpandVars
    // clears the output on failure too.
    static std::string Expand(const GVariableMgr& inManager, const std::string& inText, bool& outDone)
    {
        GString result("left over");
        outDone = inManager.ExpandVars(FromUTF8(inText), result);
        return Utf8Of(result);
    }
};

// ---- Expansion ---------------------------------------------------------------------------

TEST_F(GTextVariablesTest, ExpandsReferencesLiteralsAndPathSeparators)
{
    const std::string temp = Native(-2);
    // A folder variable brings its own separator and swallows one that follows: "%Temp%x.txt" and
    // "%Temp%\x.txt" give the same path, while of two backslashes one is left over beside the
    // added one. In "%Temp%%%x" the second percent closes the reference and the next two make a
    // literal percent. A lone percent, an unknown name or a name in the wrong case fails the whole
    // text, so even the valid start of "%Temp%\a%b" is not returned.
    const struct {
        std::string fText;
        bool fDone;
        std::string fResult;
    } cases[] = {
        {"100%% done", true, "100% done"},
        {"", true, ""},
        {"plain", true, "plain"},
        {"%Temp%\\x.txt", true, temp + "\\x.txt"},
        {"%Temp%x.txt", true, temp + "\\x.txt"},
        {"%Temp%", true, temp + "\\"},
        {"%Temp%\\\\x", true, temp + "\\\\x"},  // only one separator is dropped
        {"%Temp%%%x", true, temp + "\\%x"},
        {"%System Disk%\\Windows", true, "C:\\Windows"},
        {"%User Name% - %Date% %Time%", true, "Ann - 2021-03-04 00:30:00"},
        {"%User Company%/%Current Document Name%/%Unique ID%", true, "Acme/Report/42"},
        {"%Custom%!", true, "custom value!"},
        {"a%", false, ""},
        {"%Temp%\\a%b", false, ""},
        {"%date%", false, ""},
        {"x %Nothing% y", false, ""},
    };
    // The cases mix folder and other variables, so both categories have to be selected.
    TestVariableMgr manager(false, GVariableMgr::cAllVariables);
    for (const auto& row : cases) {
        bool done = false;
        // Expand sets done while this check evaluates its argument, so the flag can only be
        // compared in a later statement.
        EXPECT_EQ(Expand(manager, row.fText, done), row.fResult) << row.fText;
        EXPECT_EQ(done, row.fDone) << row.fText;
    }
}

TEST_F(GTextVariablesTest, ExtractListsEveryReferenceInOrder)
{
    // Scanning goes from left to right: in "%Y%%X%" the second percent closes Y and the third
    // opens X, so this pair is no literal percent, whereas the pair in "100%% " stands outside a
    // reference and is one. Repeated names are listed again, and a lone percent does not drop the
    // names found before it.
    const struct {
        const char* fText;
        std::vector<std::string> fNames;
    } cases[] = {
        {"a%X%b%Y%%X%", {"%X%", "%Y%", "%X%"}},
        {"100%% %Date%", {"%Date%"}},
        {"%Date% and a lone %", {"%Date%"}},
        {"none", {}},
    };
    // Only path variables are selected, yet %Date% and the unknown %X% are listed: extraction goes
    // by the percent signs and not by the selection.
    TestVariableMgr manager(false, GVariableMgr::cPathVariables);
    GTable<GString> names;
    // ExtractVars must empty the table first. The table is also shared by all rows, so the row
    // without names would otherwise show those of the row before.
    names.Append(GString("stale"));
    for (const auto& row : cases) {
        manager.ExtractVars(GString(row.fText), names);
        EXPECT_EQ(AsVector(names), row.fNames) << row.fText;
    }
}

// ---- Selection ---------------------------------------------------------------------------

TEST_F(GTextVariablesTest, CategoriesSelectTheVariables)
{
    // The two categories are disjoint and add up: 6 + 5 = 11. The values 0 and 4 select nothing,
    // so every reference is unknown to such a manager.
    const struct {
        int32_t fCategories;
        int32_t fCount;
        bool fDateKnown;
        bool fTempIsPath;
    } cases[] = {
        {GVariableMgr::cNonPathVariables, 6, true, false},
        {GVariableMgr::cPathVariables, 5, false, true},
        {GVariableMgr::cAllVariables, 11, true, true},
        {0, 0, false, false},
        {4, 0, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fCategories);
        TestVariableMgr manager(false, static_cast<GVariableMgr::VariableCategories>(row.fCategories));
        GTable<GString> names;
        // GetVars appends, unlike ExtractVars, so this entry stays in front and the count is one
        // higher than the number of variables.
        names.Append(GString("kept"));
        manager.GetVars(names);
        EXPECT_EQ(names.GetCount(), row.fCount + 1);
        EXPECT_EQ(Utf8Of(names[0]), "kept");
        bool done = false;
        // Only the flag matters here; it shows whether %Date% belongs to the selection.
        Expand(manager, "Report %Date%", done);
        EXPECT_EQ(done, row.fDateKnown);
        // A path variable counts as one only while it is selected. %Date% is not one under any
        // selection.
        EXPECT_EQ(manager.IsPathVar(GString("%Temp%")), row.fTempIsPath);
        EXPECT_FALSE(manager.IsPathVar(GString("%Date%")));
    }
}

TEST_F(GTextVariablesTest, GetVarGivesTheNameBackForUnknownVariables)
{
    TestVariableMgr manager(false, GVariableMgr::cAllVariables);
    GString value;
    EXPECT_FALSE(manager.GetVar(GString("%Unknown%"), value));
    // On failure the output is the name itself, percent signs included, and not an empty string.
    EXPECT_EQ(Utf8Of(value), "%Unknown%");
    EXPECT_TRUE(manager.GetVar(GString("%User Company%"), value));
    EXPECT_EQ(Utf8Of(value), "Acme");

    // Takes a single variable out of its category and puts it back below. Without the second step
    // the count of 11 further down would be 10.
    manager.DeselectVar(GVariableMgr::cUserCompany);
    EXPECT_FALSE(manager.GetVar(GString("%User Company%"), value));
    manager.SelectVar(GVariableMgr::cUserCompany);
    EXPECT_TRUE(manager.GetVar(GString("%User Company%"), value));

    // The dictionary form pairs names with values. It holds the 11 selected variables; "%Custom%"
    // is answered on request but not counted.
    GDict<GString, GString> values;
    manager.GetVars(values);
    EXPECT_EQ(values.GetCount(), 11);
    // Has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(values.Find(GString("%Date%")), nullptr);
    EXPECT_EQ(Utf8Of(*values.Find(GString("%Date%"))), "2021-03-04");
}

TEST_F(GTextVariablesTest, CopiesKeepSelectionAndFileNameRule)
{
    // Both constructor arguments show in the copy: the colon becomes an underscore only if the
    // file-name flag was copied, and %Temp% stays unknown only if the selection was.
    TestVariableMgr original(true, GVariableMgr::cNonPathVariables);
    original.fUserName = "a:b";
    TestVariableMgr copy(original);
    bool done = false;
    EXPECT_EQ(Expand(copy, "%User Name%", done), "a_b");
    Expand(copy, "%Temp%", done);
    EXPECT_FALSE(done);
}

// ---- The file-name rule ------------------------------------------------------------------

TEST_F(GTextVariablesTest, FileNameFriendlyReplacesForbiddenCharactersOutsidePaths)
{
    const std::string temp = Native(-2);
    for (bool friendly : {false, true}) {
        SCOPED_TRACE(friendly);
        TestVariableMgr manager(friendly, GVariableMgr::cAllVariables);
        // Holds four forbidden characters, each of which becomes one underscore: "x:y/z\w*" turns
        // into "x_y_z_w_".
        manager.fUserName = "x:y/z\\w*";
        bool done = false;
        EXPECT_EQ(Expand(manager, "%User Name%", done), friendly ? "x_y_z_w_" : "x:y/z\\w*");
        // Path values keep their drive colon and separators.
        EXPECT_EQ(Expand(manager, "%Temp%a", done), temp + "\\a");
        // Makes sure the check above means something: without a colon in the folder path it could
        // not show that colons survive.
        EXPECT_NE(temp.find(':'), std::string::npos);
    }
}

// ---- Substitution of folder paths ----------------------------------------------------

TEST_F(GTextVariablesTest, SubstitutionReplacesFoldersByPlaceholdersAndBack)
{
    // Substitution works on the form with forward slashes, not on the native form that expansion
    // returns.
    const std::string temp = Utf8Of(GFileSystem::GetSpecialPath(-2).GetCrossPlatformString());
    const std::string user = Utf8Of(GFileSystem::GetSpecialPath(-4).GetCrossPlatformString());
    const std::string common = Utf8Of(GFileSystem::GetSpecialPath(-3).GetCrossPlatformString());
    const std::string resources = Utf8Of(GFileSystem::GetSpecialPath(11).GetCrossPlatformString());
    // Every occurrence in a text is replaced, as the row with two user folders shows. A
    // placeholder stands for the folder without a separator, so the slash after it stays in the
    // text. Folders outside the selected types, and paths below none of the folders, pass
    // unchanged in both directions.
    const struct {
        int32_t fTypes;
        std::string fPath;
        std::string fStored;
    } cases[] = {
        {GVariableSubstitutionImp::cAllFolders, temp + "/a/b.txt", "%SystemGlobalTemp%/a/b.txt"},
        {GVariableSubstitutionImp::cAllFolders, user + "/p.txt|" + user, "%OrlavexUserPreferences%/p.txt|%OrlavexUserPreferences%"},
        {GVariableSubstitutionImp::cAllFolders, common + "/g", "%OrlavexGlobalPreferences%/g"},
        {GVariableSubstitutionImp::cAllFolders, resources + "/r", "%OrlavexResourceFolder%/r"},
        {GVariableSubstitutionImp::cUserPreferencesFolder, temp + "/a", temp + "/a"},
        {GVariableSubstitutionImp::cSystemGlobalTempFolder, temp + "/a", "%SystemGlobalTemp%/a"},
        {GVariableSubstitutionImp::cAllFolders, "D:/elsewhere", "D:/elsewhere"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fPath);
        // Both calls change the text in place, so FromVariables works on the stored form and the
        // row checks a full round trip.
        GVariableSubstitutionImp substitution(static_cast<GVariableSubstitutionImp::PathNameTypes>(row.fTypes));
        GString text = FromUTF8(row.fPath);
        substitution.ToVariables(text);
        EXPECT_EQ(Utf8Of(text), row.fStored);
        substitution.FromVariables(text);
        EXPECT_EQ(Utf8Of(text), row.fPath);
    }
}

TEST_F(GTextVariablesTest, SubstitutionHandlesPathValuesOnly)
{
    // Built without an argument, so the next check fixes the default set of folder types.
    GVariableSubstitutionImp substitution;
    EXPECT_EQ(substitution.GetPathNameTypes(), 0x1007);
    EXPECT_TRUE(substitution.WillProcessStringTypes(GVariableSubstitution::cPathStringType));
    // The value 3 is accepted and 2 is refused, so the lowest bit decides and further bits do no
    // harm.
    EXPECT_TRUE(substitution.WillProcessStringTypes(static_cast<GVariableSubstitution::StringType>(3)));
    EXPECT_FALSE(substitution.WillProcessStringTypes(static_cast<GVariableSubstitution::StringType>(2)));
    const struct {
        const GBuffer* fPlaceholder;
        const char* fText;
    } placeholders[] = {
        {&GVariableSubstitutionImp::cBuffer_OrlavexGlobalPreferences, "%OrlavexGlobalPreferences%"},
        {&GVariableSubstitutionImp::cBuffer_OrlavexUserPreferences, "%OrlavexUserPreferences%"},
        {&GVariableSubstitutionImp::cBuffer_SystemGlobalTemp, "%SystemGlobalTemp%"},
        {&GVariableSubstitutionImp::cBuffer_OrlavexResourceFolder, "%OrlavexResourceFolder%"},
    };
    for (const auto& row : placeholders) {
        const GBuffer& bytes = *row.fPlaceholder;
        // Built from pointer and length, so a terminating zero counted in the length would make
        // the strings differ.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetPtr()), static_cast<size_t>(bytes.GetLength())),
                  row.fText);
    }
}

}  // namespace GTextVariablesTestLocal
}  // namespace
