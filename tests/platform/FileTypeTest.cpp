// GFileType: the built-in table, lookups by extension, by creator and type
// and the other keys, kinds made on demand, added kinds, the default kind,
// and the Windows descriptions from the registry's classes root.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GLngString.h"
#include "io/GStringPool.h"
#include "platform/GFileType.h"
#include "platform/win32/PWinFileTypeImp.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace FileTypeTestLocal {

using GTestSupport::StringOf;
using GStringTestSupport::Text;
using GStringTestSupport::U16;

// Builds a creator or type code from its bytes. A trailing blank is part of the code: "PDF " has
// four bytes and finds its row, while "PDF" has three and matches nothing by type. Keep the blanks
// when adding cases.
GBuffer Code(const char* inCode)
{
    return GBuffer(inCode);
}

// A hook that records what it was asked and answers with fixed texts.
class RecordingFileTypeImp : public GFileTypeImp {
public:
    // The counter is optional and stays the caller's. It must outlive the hook, because the
    // destructor writes through the pointer and the hook may be deleted as late as the next
    // SetFileTypeImp.
    explicit RecordingFileTypeImp(int32_t* ioDestroyed = nullptr) : fDestroyed(ioDestroyed) {}
    ~RecordingFileTypeImp() override
    {
        if (fDestroyed)
            ++*fDestroyed;
    }
    bool GetDescriptionFromCreatorAndType(uint32_t inCreator, uint32_t inType, GString& outDescription) override
    {
        // Records the codes as numbers, so a test can check the byte order in which GFileType
        // converted them. This path succeeds whatever fAnswer says; fAnswer steers the extension
        // path alone.
        fCreator = inCreator;
        fType = inType;
        outDescription = GString("from codes");
        return true;
    }
    bool GetDescription(const GString& inExtension, GString& outDescription) override
    {
        // Kept as UTF-16 units in the spelling received, so a test can tell "HkA" from a
        // lower-cased key.
        fExtension = Text(inExtension);
        // A failing hook that wrote something all the same.
        outDescription = GString("half-written");
        return fAnswer;
    }

    int32_t* fDestroyed;
    // Result of GetDescription. Set to false, the hook reports failure although it has already
    // filled the output text, which shows whether the caller respects the result.
    bool fAnswer = true;
    uint32_t fCreator = 0;
    uint32_t fType = 0;
    std::u16string fExtension;
};

// The registry and its hook are static state of GFileType, so what one test registers or installs
// would be seen by the next. The fixture therefore rebuilds the registry before each test and puts
// the Windows hook back after it, which lets tests count on exactly the built-in rows at the start
// and replace the hook freely.
class FileTypeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // A fresh registry whether or not the start-up made one.
        GFileType::Finalize();
        // Must follow Finalize: the tests compare exact counts and positions, so the table has to
        // hold the built-in rows once and nothing registered on demand earlier.
        GFileType::Initialize();
    }
    void TearDown() override
    {
        GFileType::Finalize();
        // Back to the hook of the platform start-up.
        PWinFileTypeImp::Install();
        // Comes last, after the registry is emptied and the hook replaced, so both steps still run
        // with the framework up.
        GBasicFrameworkCoreLayer::Finalize();
    }

    // Not a pure query: an extension without a kind gets one registered, which raises GetCount by
    // one. Tests that check the count must allow for that.
    static const GFileType* FromExtension(const std::string& inExtension)
    {
        return GFileType::GetFromExtension(GString(inExtension.c_str()));
    }
    // An empty extension means that the extension does not take part in the match, as the ExactPDF
    // case shows: "CARO" and "PDF " with "" find the "pdf" row. Like FromExtension, it registers a
    // kind when nothing matches.
    static const GFileType* FromCodes(const char* inCreator, const char* inType, const std::string& inExtension = "")
    {
        return GFileType::GetFromCreatorAndType(Code(inCreator), Code(inType), GString(inExtension.c_str()));
    }
    // An ASCII extension as narrow text.
    static std::string Extension(const GFileType* inType)
    {
        // Narrowing unit by unit keeps the text only for units below 0x80. The test with accented
        // letters compares the UTF-16 text instead.
        const std::u16string units = Text(inType->GetExtension());
        return std::string(units.begin(), units.end());
    }
};

// ===========================================================================
// The built-in table

struct ListedRow {
    // One expected row of the built-in table. The codes are given as four-character texts, the
    // description as UTF-16 because it is compared with the text that the descriptor ID resolves
    // to in the string pool.
    const char* fExtension;
    const char* fCreator;
    const char* fType;
    int32_t fDescriptorID;
    // Unique per built-in row, unlike the other columns: the extension "xml" occurs three times,
    // and the three ICC rows share descriptor ID 7005. That makes it the key by which the tests
    // name a row.
    int32_t fUserID;
    const char16_t* fDescription;
};

// The sequence matters as much as the values, because lookups take the first match. It is not the
// order of the user IDs: "exe" with ID 10 stands after "ppd" with ID 21. The list is a selection
// of the table, so gaps between neighbours are allowed.
const ListedRow cListedRows[] = {
    {"pdf", "CARO", "PDF ", 7000, 1, u"PDF Files"},
    {"icc", "sync", "prof", 7005, 6, u"ICC Profile"},
    {"icm", "sync", "prof", 7005, 7, u"ICC Profile"},
    {"pf", "KCMM", "prof", 7005, 8, u"ICC Profile"},
    {"tmp", "????", "TEXT", 7006, 9, u"Temporary File"},
    {"joboptions", "DSTL", "JOpt", 7010, 12, u"Adobe PDF Settings"},
    {"txt", "????", "TEXT", 7007, 14, u"Text Document"},
    {"ps", "LMAN", "TEXT", 7008, 15, u"PostScript Document"},
    {"qpo", "LMAN", "XQPO", 7009, 16, u"QuarkXPress PDF Export Options"},
    {"qpj", "XPR3", "XQPJ", 7011, 17, u"QuarkXPress Print Styles"},
    {"pdfs", "LMAN", "TEXT", 7012, 18, u"InDesign PDF Styles"},
    {"prst", "LMAN", "TEXT", 7013, 19, u"InDesign Printer Styles"},
    {"ppd", "ALD5", "TEXT", 7015, 21, u"PostScript Printer Definition"},
    {"exe", "????", "APPL", 7016, 10, u"Executable Files"},
    {"printsettings", "????", "????", 7019, 23, u"Adobe Print Settings"},
    {"xml", "????", "????", 7023, 26, u"XML File"},
    {"xml", "XPR3", "XML ", 7024, 27, u"QuarkXPress PDF Output Style"},
    {"xml", "XPR3", "XML ", 7025, 28, u"QuarkXPress PS Output Style"},
    {"csv", "????", "TEXT", 7231, 36, u"Comma Separated Values"},
    {"act", "8BIM", "8BCT", 7232, 37, u"Adobe Color Table"},
    {"aco", "8BIM", "8BCO", 7233, 38, u"Adobe Photoshop Swatch"},
    {"ase", "ART5", "ASE ", 7234, 39, u"Adobe Swatch Exchange"},
};

TEST_F(FileTypeTest, ListedRowsStandInTheirOrderWithTheirCodesAndTexts)
{
    int32_t previousIndex = -1;
    for (const ListedRow& row : cListedRows) {
        SCOPED_TRACE(row.fUserID);
        const GFileType* fileType = GFileType::GetFromUserID(row.fUserID);
        ASSERT_NE(fileType, nullptr);
        // Finds the row's position by pointer identity. The loop has no bound of its own; it ends
        // because the kind was just returned by the registry and the assertion above ruled out
        // null.
        int32_t index = 0;
        while (GFileType::GetAt(index) != fileType)
            ++index;
        // Strictly growing positions prove the relative order without fixing exact indexes, so
        // rows that are not listed may stand in between. The start value -1 lets the first row be
        // at index 0.
        EXPECT_GT(index, previousIndex);
        previousIndex = index;
        EXPECT_EQ(Extension(fileType), row.fExtension);
        EXPECT_EQ(StringOf(fileType->GetCreator()), row.fCreator);
        EXPECT_EQ(StringOf(fileType->GetType()), row.fType);
        EXPECT_EQ(fileType->GetDescriptorID(), row.fDescriptorID);
        EXPECT_EQ(Text(fileType->GetDescriptor()), row.fDescription);
    }
    EXPECT_EQ(GFileType::GetAt(0), GFileType::GetFromUserID(1));
}

TEST_F(FileTypeTest, BuiltInTableHasFortyFourRowsWithUserIDsOneToFortyFiveButEleven)
{
    // The count is asserted first since the ID checks build on it: 44 different IDs with smallest
    // 1 and largest 45 leave exactly one number of that range unused, and the check for 11 says
    // which.
    ASSERT_EQ(GFileType::GetCount(), 44);
    std::set<int32_t> userIDs;
    std::set<std::string> codes;
    for (int32_t i = 0; i < GFileType::GetCount(); ++i) {
        const GFileType* fileType = GFileType::GetAt(i);
        // insert reports false in second when the ID is already in the set, so a duplicate user ID
        // fails here and is printed.
        EXPECT_TRUE(userIDs.insert(fileType->GetUserID()).second) << fileType->GetUserID();
        EXPECT_EQ(fileType->GetCreator().GetLength(), 4);
        EXPECT_EQ(fileType->GetType().GetLength(), 4);
        EXPECT_FALSE(fileType->GetDescriptor().IsEmpty()) << fileType->GetUserID();
        EXPECT_FALSE(fileType->GetExtension().IsEmpty());
    }
    EXPECT_EQ(*userIDs.begin(), 1);
    EXPECT_EQ(*userIDs.rbegin(), 45);
    EXPECT_EQ(userIDs.count(11), 0u);
    // An unused ID gives null; unlike the lookups by extension or by codes, this one makes no
    // kind.
    EXPECT_EQ(GFileType::GetFromUserID(11), nullptr);
}

TEST_F(FileTypeTest, SixtyFiveTextsAreRegistered)
{
    // Two ranges with gaps: 7000 to 7029 without 7021 gives 30 - 1 = 29 IDs, and 7200 to 7239
    // without 7224 to 7227 gives 40 - 4 = 36, together 65.
    std::vector<int32_t> ids;
    for (int32_t id = 7000; id <= 7029; ++id) {
        if (id != 7021)
            ids.push_back(id);
    }
    for (int32_t id = 7200; id <= 7239; ++id) {
        if (id < 7224 || id > 7227)
            ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 65u);
    for (int32_t id : ids)
        EXPECT_FALSE(GStringPool::GetString(id).IsEmpty()) << id;
    // Three IDs from the gaps and one from between the ranges. The pool answers an unregistered ID
    // with an empty string, so a text added by mistake in a gap shows up here.
    for (int32_t id : {7021, 7100, 7224, 7227})
        EXPECT_TRUE(GStringPool::GetString(id).IsEmpty()) << id;
    EXPECT_EQ(Text(GStringPool::GetString(7200)), u"Undefined");
    EXPECT_EQ(Text(GStringPool::GetString(7223)), u"XML");
}

// ===========================================================================
// Lookups by extension

TEST_F(FileTypeTest, ExtensionIsFoundIgnoringCase)
{
    const GFileType* pdf = FromExtension("pdf");
    EXPECT_EQ(pdf->GetUserID(), 1);
    // Pointer equality, not just equal fields: the other spellings must reach the same registered
    // object.
    EXPECT_EQ(FromExtension("PDF"), pdf);
    EXPECT_EQ(FromExtension("Pdf"), pdf);
    // Three rows have the extension "xml". The first in the table, with descriptor 7023, owns the
    // extension; 7024 and 7025 are reached through their codes or IDs.
    EXPECT_EQ(FromExtension("xml")->GetDescriptorID(), 7023);
    // None of the lookups above may have registered anything, which a missed spelling such as
    // "PDF" would have done.
    EXPECT_EQ(GFileType::GetCount(), 44);
}

TEST_F(FileTypeTest, UnknownExtensionRegistersOneKindOnDemand)
{
    const GFileType* made = FromExtension("Zqw");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GFileType::GetCount(), 45);
    // New kinds are appended, so the built-in rows keep their indexes 0 to 43 and the new one gets
    // 44.
    EXPECT_EQ(GFileType::GetAt(44), made);
    // The spelling of the first request is kept for display even though the lookup ignores case.
    EXPECT_EQ(Extension(made), "Zqw");
    EXPECT_EQ(StringOf(made->GetCreator()), "????");
    EXPECT_EQ(StringOf(made->GetType()), "????");
    EXPECT_EQ(made->GetUserID(), 0);
    // -1 marks a kind whose description is its own text and not an entry of the string pool. The
    // text is empty here because the Windows hook finds no class for this extension; the test
    // depends on the machine having none.
    EXPECT_EQ(made->GetDescriptorID(), -1);
    EXPECT_TRUE(made->GetDescriptor().IsEmpty());

    EXPECT_EQ(FromExtension("zqw"), made);
    EXPECT_EQ(FromExtension("ZQW"), made);
    EXPECT_EQ(GFileType::GetCount(), 45);
}

TEST_F(FileTypeTest, NonASCIIExtensionIsKeyedByItsLowerCase)
{
    // The capital accented letters U+00C9 must fold to U+00E9 for the second lookup to find the
    // first kind. Folding only A to Z would give two keys and a count of 46.
    const GFileType* made = GFileType::GetFromExtension(U16(u"\u00C9T\u00C9"));
    EXPECT_EQ(GFileType::GetFromExtension(U16(u"\u00E9t\u00E9")), made);
    EXPECT_EQ(Text(made->GetExtension()), u"\u00C9T\u00C9");
    EXPECT_EQ(GFileType::GetCount(), 45);
}

// ===========================================================================
// Lookups by creator and type

struct CodesCase {
    const char* fName;
    const char* fCreator;
    const char* fType;
    const char* fExtension;
    // Besides naming the row, the value selects the branch of the test: with 0 it expects a new
    // kind, otherwise an unchanged registry.
    int32_t fUserID;  // of the kind found; 0: a kind made on demand
};

const CodesCase cCodesCases[] = {
    {"ExactPDF", "CARO", "PDF ", "", 1},
    {"ExactWithExtension", "sync", "prof", "icm", 7},
    {"ExactBeforeWildcard", "XPR3", "XML ", "", 27},
    {"WildcardCreator", "????", "prof", "", 6},
    // "????" asked matches every type, and a row's "????" every creator:
    // the first row with creator "????" and some type qualifies.
    {"WildcardTypeMeetsWildcardCreator", "8BIM", "????", "", 9},
    {"WildcardTypeWithExtension", "8BIM", "????", "aco", 38},
    {"WildcardInTheRow", "Nope", "TEXT", "", 9},
    {"ExactAnyCreatorWithExtension", "????", "TEXT", "csv", 36},
    {"WildcardWithExtension", "ABCD", "TEXT", "txt", 14},
    {"BothAnyMatchesExactly", "????", "????", "", 23},
    {"BothAnyWithExtension", "????", "????", "xml", 26},
    {"ExtensionComparedWithCase", "CARO", "PDF ", "PDF", 0},
    {"UnknownCodes", "ABCD", "EFGH", "", 0},
    {"KnownCodesOtherExtension", "CARO", "PDF ", "ai", 0},
};

class FileTypeCodesTest : public FileTypeTest, public testing::WithParamInterface<CodesCase> {};

// Each case starts from a fresh registry through the base fixture, so the cases do not see the
// kinds made by one another and 44 or 45 holds for each.
TEST_P(FileTypeCodesTest, FindsTheFirstMatchOrRegistersAKind)
{
    const CodesCase& test = GetParam();
    const GFileType* found = FromCodes(test.fCreator, test.fType, test.fExtension);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetUserID(), test.fUserID);
    if (test.fUserID != 0) {
        // The ID alone would also be right for a copy; the pointer shows that the registered row
        // itself was returned.
        EXPECT_EQ(found, GFileType::GetFromUserID(test.fUserID));
        EXPECT_EQ(GFileType::GetCount(), 44);
        return;
    }
    EXPECT_EQ(GFileType::GetCount(), 45);
    // A kind made on demand takes over the codes and the extension exactly as asked. That is what
    // lets the repeated question below find it by an exact match and leave the count at 45.
    EXPECT_EQ(StringOf(found->GetCreator()), test.fCreator);
    EXPECT_EQ(StringOf(found->GetType()), test.fType);
    EXPECT_EQ(Extension(found), test.fExtension);
    EXPECT_EQ(found->GetDescriptorID(), -1);
    // The same question finds the kind made now.
    EXPECT_EQ(FromCodes(test.fCreator, test.fType, test.fExtension), found);
    EXPECT_EQ(GFileType::GetCount(), 45);
}

// The case name becomes part of the test name, so it has to be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Codes, FileTypeCodesTest, testing::ValuesIn(cCodesCases),
                         [](const testing::TestParamInfo<CodesCase>& inInfo) { return inInfo.param.fName; });

TEST_F(FileTypeTest, CodesAsNumbersAreReadMostSignificantByteFirst)
{
    const GFileType* pdf = FromExtension("pdf");
    // "PDF " is the bytes 50 44 46 20, read as 0x50444620; "CARO" is 43 41 52 4F, read as
    // 0x4341524F. The same numbers must lead back to the same kind through the numeric lookup.
    EXPECT_EQ(pdf->GetMacType(), 0x50444620u);
    EXPECT_EQ(pdf->GetMacCreator(), 0x4341524Fu);
    EXPECT_EQ(GFileType::GetFromCreatorAndType(0x4341524Fu, 0x50444620u, GString()), pdf);
    EXPECT_EQ(StringOf(GFileType::NumberToCode(0x38424942u)), "8BIB");
    // A code shorter than four bytes fills the high end and leaves zeros below: "AB" is 41 42,
    // giving 0x41420000 and not 0x00004142.
    EXPECT_EQ(GFileType::CodeToNumber(Code("AB")), 0x41420000u);
}

TEST_F(FileTypeTest, KindMadeFromCodesTakesItsDescriptionFromTheHook)
{
    // Not deleted here: SetFileTypeImp takes ownership. The raw pointer is kept just to read the
    // recorded values while the hook is installed.
    RecordingFileTypeImp* hook = new RecordingFileTypeImp;
    GFileType::SetFileTypeImp(hook);
    const GFileType* made = FromCodes("ABCD", "EFGH", "abc");
    // "ABCD" arrives as 41 42 43 44. Creator and type differ in every byte, so swapped arguments
    // would be noticed as well.
    EXPECT_EQ(hook->fCreator, 0x41424344u);
    EXPECT_EQ(hook->fType, 0x45464748u);
    EXPECT_EQ(Text(made->GetDescriptor()), u"from codes");
    EXPECT_EQ(made->GetUserID(), 0);
}

// ===========================================================================
// Other lookups, added kinds, the default

TEST_F(FileTypeTest, OtherLookupsTakeTheFirstMatchAndRegisterNothing)
{
    // Several rows share these values, and the first in table order is expected: "8BIM" stands in
    // rows 37 and 38, "sync" in 6 and 7, "prof" in 6, 7 and 8.
    EXPECT_EQ(GFileType::GetFromCreator(Code("8BIM"))->GetUserID(), 37);
    EXPECT_EQ(GFileType::GetFromCreator(Code("sync"))->GetUserID(), 6);
    EXPECT_EQ(GFileType::GetFromType(Code("prof"))->GetUserID(), 6);
    EXPECT_EQ(GFileType::GetFromType(Code("XML "))->GetUserID(), 27);
    EXPECT_EQ(GFileType::GetFromDescriptor(GString("ICC Profile"))->GetUserID(), 6);
    EXPECT_EQ(GFileType::GetFromDescriptor(U16(u"XML File"))->GetUserID(), 26);
    EXPECT_EQ(GFileType::GetFromCreator(Code("NONE")), nullptr);
    // The comparison is exact in length too: the three bytes of "PDF" do not match the stored "PDF
    // ".
    EXPECT_EQ(GFileType::GetFromType(Code("PDF")), nullptr);
    EXPECT_EQ(GFileType::GetFromDescriptor(GString("No Such Kind")), nullptr);
    EXPECT_EQ(GFileType::GetFromUserID(0), nullptr);
    // Five of the lookups above found nothing, so an unchanged count proves that these functions
    // leave the registry alone, unlike the lookups by extension and by creator and type.
    EXPECT_EQ(GFileType::GetCount(), 44);
}

TEST_F(FileTypeTest, AddedKindsKeepEarlierExtensions)
{
    const GFileType* pdf = FromExtension("pdf");
    // Adding a kind with a known extension is allowed and appends it, but the extension keeps
    // leading to the earlier kind. The newcomer is reachable by its user ID and its description.
    const GFileType* second = GFileType::AddFileType(GString("Second PDF"), GString("PDF"), Code("XXXX"), Code("PDF "), 77);
    EXPECT_EQ(FromExtension("pdf"), pdf);
    EXPECT_EQ(GFileType::GetFromUserID(77), second);
    EXPECT_EQ(GFileType::GetFromDescriptor(GString("Second PDF")), second);
    EXPECT_EQ(second->GetDescriptorID(), -1);

    // The overload with a number takes the description from the string pool, so 7000 yields "PDF
    // Files" although the kind has another extension and other codes. With both additions the
    // count is 44 + 2 = 46.
    const GFileType* byID = GFileType::AddFileType(7000, GString("NewExt"), Code("NEW1"), Code("NEW2"), 78);
    EXPECT_EQ(FromExtension("newext"), byID);
    EXPECT_EQ(Text(byID->GetDescriptor()), u"PDF Files");
    EXPECT_EQ(GFileType::GetCount(), 46);
}

TEST_F(FileTypeTest, DefaultIsTheFirstKindUntilSet)
{
    // With nothing set, the default is the kind at index 0, which is why an empty registry has
    // none.
    EXPECT_EQ(GFileType::GetDefault(), GFileType::GetAt(0));
    const GFileType* xml = FromExtension("xml");
    GFileType::SetDefault(xml);
    EXPECT_EQ(GFileType::GetDefault(), xml);
    GFileType::Finalize();
    EXPECT_EQ(GFileType::GetDefault(), nullptr);
    GFileType::Initialize();
    // The default set before Finalize does not survive: after the new start it is the first row
    // again, not "xml".
    EXPECT_EQ(GFileType::GetDefault()->GetUserID(), 1);
}

TEST_F(FileTypeTest, FinalizeEmptiesTheRegistry)
{
    GFileType::Finalize();
    EXPECT_EQ(GFileType::GetCount(), 0);
    EXPECT_EQ(GFileType::GetFromUserID(1), nullptr);
    EXPECT_EQ(GFileType::GetFromDescriptor(GString("PDF Files")), nullptr);
    // Nothing is left in the dictionary: the extension makes a new kind.
    const GFileType* made = FromExtension("pdf");
    // User ID 0 instead of 1 shows that the kind was made on demand. It also shows that a lookup
    // by extension works on an emptied registry and starts filling it again.
    EXPECT_EQ(made->GetUserID(), 0);
    EXPECT_EQ(GFileType::GetCount(), 1);
}

// ===========================================================================
// One kind

TEST_F(FileTypeTest, DescriptorAsLocalisableMessage)
{
    GLngString message;
    FromExtension("pdf")->GetDescriptor(message);
    // For a kind with a descriptor ID the message carries the ID, so it compares equal to one
    // built from 7000, and the readable text is looked up from it.
    EXPECT_EQ(message, GLngString(7000));
    EXPECT_EQ(Text(message.GetReadableString()), u"PDF Files");

    const GFileType* own = GFileType::AddFileType(GString("My Own"), GString("own"), Code("????"), Code("????"), 90);
    own->GetDescriptor(message);
    // Without a descriptor ID the message is built from the kind's own text. The same variable is
    // reused on purpose of the check: nothing of the earlier ID may remain in it.
    EXPECT_EQ(message, GLngString(GString("My Own")));
    GString text;
    own->GetDescriptor(text);
    EXPECT_EQ(Text(text), u"My Own");
}

TEST_F(FileTypeTest, EqualityComparesEveryFieldAndExtensionsIgnoringCase)
{
    const GFileType* pdf = FromExtension("pdf");
    // A copy is a separate object outside the registry, so assigning to it later changes no
    // registered kind.
    GFileType copy(*pdf);
    EXPECT_TRUE(copy == *pdf);
    // Each kind added here differs from "pdf" in one respect: first the case of the extension,
    // which does not count, then the user ID, then the last byte of the type. The pointer pdf is
    // used after every addition, so the registry must grow without moving its kinds.
    const GFileType* upper = GFileType::AddFileType(7000, GString("PDF"), Code("CARO"), Code("PDF "), 1);
    EXPECT_TRUE(*upper == *pdf);
    const GFileType* otherID = GFileType::AddFileType(7000, GString("pdf"), Code("CARO"), Code("PDF "), 2);
    EXPECT_TRUE(*otherID != *pdf);
    const GFileType* otherType = GFileType::AddFileType(7000, GString("pdf"), Code("CARO"), Code("PDFX"), 1);
    EXPECT_FALSE(*otherType == *pdf);
    copy = *otherType;
    EXPECT_TRUE(copy == *otherType);
}

// ===========================================================================
// The platform hook

TEST_F(FileTypeTest, PlatformStartUpInstallsTheWindowsHook)
{
    // The cast gives null both when there is no hook and when the hook is of another class, so one
    // check covers the two.
    EXPECT_NE(dynamic_cast<PWinFileTypeImp*>(GFileType::GetFileTypeImp()), nullptr);
}

TEST_F(FileTypeTest, SettingAHookDeletesThePreviousOne)
{
    // Counts destroyed recording hooks only. The first call replaces the Windows hook, which does
    // not count, so the value stays 0; the second deletes the first recorder, and setting null
    // deletes the second. Both are gone before this variable leaves scope.
    int32_t destroyed = 0;
    GFileType::SetFileTypeImp(new RecordingFileTypeImp(&destroyed));
    EXPECT_EQ(destroyed, 0);
    GFileType::SetFileTypeImp(new RecordingFileTypeImp(&destroyed));
    EXPECT_EQ(destroyed, 1);
    GFileType::SetFileTypeImp(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(GFileType::GetFileTypeImp(), nullptr);
    // Without a hook a kind made on demand has no description.
    EXPECT_TRUE(FromExtension("nohook")->GetDescriptor().IsEmpty());
}

TEST_F(FileTypeTest, HookGetsTheExtensionAsWrittenAndAFailureLeavesNoText)
{
    RecordingFileTypeImp* hook = new RecordingFileTypeImp;
    GFileType::SetFileTypeImp(hook);
    // On success the hook's text is taken as it is, whatever it says.
    EXPECT_EQ(Text(FromExtension("HkA")->GetDescriptor()), u"half-written");
    EXPECT_EQ(hook->fExtension, u"HkA");
    hook->fAnswer = false;
    // A second extension is needed because "HkA" is registered by now and keeps its description;
    // asking for it again would not show the effect of the failure.
    EXPECT_TRUE(FromExtension("HkB")->GetDescriptor().IsEmpty());
}

// The registry's classes root, as the Windows hook reads it.
class FileTypeRegistryTest : public FileTypeTest {
protected:
    void TearDown() override
    {
        // Removes each key with everything below it, before the base class shuts the framework
        // down. The results are ignored, so a key that could not be created does no harm here.
        for (const std::u16string& key : fKeys)
            RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        FileTypeTest::TearDown();
    }

    // A key below the classes root, removed afterwards.
    HKEY MakeKey(const std::u16string& inPath)
    {
        HKEY key = nullptr;
        // RegCreateKeyExW also opens a key that exists already, and TearDown deletes whatever was
        // recorded. The tests must therefore use names that no installed program has, such as
        // ".zqa". Writing below the classes root needs the rights for it, or this expectation
        // fails.
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, inPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // Recorded right away, so the key is removed even if a later step of the test fails. The
        // returned handle belongs to the caller, who must close it.
        fKeys.push_back(inPath);
        return key;
    }
    // The key's default value: a text of the type, with its terminating NUL.
    void SetDefault(const std::u16string& inPath, const std::u16string& inText, DWORD inType = REG_SZ)
    {
        HKEY key = MakeKey(inPath);
        // A null value name means the default value. The size is in bytes and includes the NUL:
        // "ZqbClass" has 8 units, so 2 * (8 + 1) = 18 bytes are written.
        EXPECT_EQ(RegSetValueExW(key, nullptr, 0, inType, reinterpret_cast<const BYTE*>(inText.c_str()),
                                 static_cast<DWORD>(2 * (inText.size() + 1))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::vector<std::u16string> fKeys;
};

TEST_F(FileTypeRegistryTest, DescriptionComesFromTheClassOfTheExtension)
{
    // Two steps lead to the text: the default value of ".zqa" names a class, and the default value
    // of that class's key is the description.
    SetDefault(u".zqa", u"ZqaFile.Document");
    SetDefault(u"ZqaFile.Document", u"Zqa Drawing");
    // Asked in capitals although the key is in lower case: registry key names ignore case, and the
    // kind still keeps the spelling "ZQA".
    const GFileType* made = FromExtension("ZQA");
    EXPECT_EQ(Text(made->GetDescriptor()), u"Zqa Drawing");
    EXPECT_EQ(made->GetDescriptorID(), -1);
    EXPECT_EQ(Extension(made), "ZQA");
}

// Describes the two default values that the hook reads one after the other, so that either link
// can be left out or given another value type on its own.
struct RegistryCase {
    const char* fName;
    std::u16string fExtensionValue;   // empty: no extension key
    DWORD fExtensionType;
    std::u16string fClassValue;       // empty: no class key
    DWORD fClassType;
    bool fFound;
};


// Only REG_SZ is accepted, at both steps: REG_EXPAND_SZ for the class name and REG_MULTI_SZ for
// the description are refused though their data could be read as text.
const RegistryCase cRegistryCases[] = {
    {"Found", u"ZqbClass", REG_SZ, u"Zqb Text", REG_SZ, true},
    {"NoExtensionKey", u"", REG_SZ, u"Zqb Text", REG_SZ, false},
    {"NoClassKey", u"ZqbClass", REG_SZ, u"", REG_SZ, false},
    {"ClassNotAText", u"ZqbClass", REG_EXPAND_SZ, u"Zqb Text", REG_SZ, false},
    {"DescriptionNotAText", u"ZqbClass", REG_SZ, u"Zqb Text", REG_MULTI_SZ, false},
    // 8-bit texts with their NUL: 100 bytes fit, 101 do not.
    {"DescriptionOf100Bytes", u"ZqbClass", REG_SZ, std::u16string(99, u'e'), REG_SZ, true},
    {"DescriptionOf101Bytes", u"ZqbClass", REG_SZ, std::u16string(100, u'e'), REG_SZ, false},
};

class FileTypeRegistryCaseTest : public FileTypeRegistryTest, public testing::WithParamInterface<RegistryCase> {};

TEST_P(FileTypeRegistryCaseTest, WindowsHookReadsTwoDefaultValues)
{
    const RegistryCase& test = GetParam();
    // An empty text in the case means that the key is not created at all; it does not mean a key
    // with an empty value, which has a test of its own below.
    if (!test.fExtensionValue.empty())
        SetDefault(u".zqb", test.fExtensionValue, test.fExtensionType);
    if (!test.fClassValue.empty())
        SetDefault(u"ZqbClass", test.fClassValue, test.fClassType);

    // The hook is called directly and never installed. Through GFileType a failure would show just
    // as an empty description, and it could not be seen whether the hook touched its output.
    PWinFileTypeImp hook;
    GString description("untouched");
    EXPECT_EQ(hook.GetDescription(GString("zqb"), description), test.fFound);
    // On failure the output must still hold what the caller put there.
    EXPECT_EQ(Text(description), test.fFound ? test.fClassValue : u"untouched");
}

INSTANTIATE_TEST_SUITE_P(Registry, FileTypeRegistryCaseTest, testing::ValuesIn(cRegistryCases),
                         [](const testing::TestParamInfo<RegistryCase>& inInfo) { return inInfo.param.fName; });

TEST_F(FileTypeRegistryTest, EmptyClassNameGivesNoDescription)
{
    // Here the extension key does exist and its value is just the NUL, 2 bytes. Reading it
    // succeeds, so the hook has to treat the empty class name itself as no description.
    SetDefault(u".zqc", u"");
    PWinFileTypeImp hook;
    GString description("untouched");
    EXPECT_FALSE(hook.GetDescription(GString("zqc"), description));
    EXPECT_EQ(Text(description), u"untouched");
}

TEST_F(FileTypeRegistryTest, WindowsHookHasNoDescriptionForMacCodes)
{
    PWinFileTypeImp hook;
    GString description("untouched");
    EXPECT_FALSE(hook.GetDescriptionFromCreatorAndType(0x43415230u, 0x50444620u, description));
    EXPECT_EQ(Text(description), u"untouched");
    // Goes through the installed Windows hook this time: its refusal does not prevent the kind
    // from being made, it just leaves the description empty.
    EXPECT_TRUE(FromCodes("WXYZ", "STUV")->GetDescriptor().IsEmpty());
}

}  // namespace FileTypeTestLocal
}  // namespace
