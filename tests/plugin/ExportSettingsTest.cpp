// Every page adjustment of an export request, through the plug-in's export,
// to the operations the host's PDF export preferences received (in order,
// with their values) and the pages the host exported. The host simulator
// checks the host's rules on each call; a breach fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/host/GIDDQPIDs.h"
#include "tests/plugin/ExportTestSupport.h"

namespace ExportSettingsTests {

using namespace ExportTestSupport;

namespace {

// Each entry is an operation's number, followed by "=" and its value when it carries one: "157"
// stands alone, "88=0.25" sets 0.25. Comparing two vectors also compares their order, so a
// missing, extra or swapped operation fails a test.
typedef std::vector<std::string> Ops;

class ExportSettings : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // A fatal failure here keeps the test body from running, so no export is tried when the
        // peer did not start.
        ASSERT_NE(0, StartPeer("settings", 0));
    }
    // The export of the front document (or the active book) with the
    // adjustments and the page range; the host's record of it.
    SimExportRecord Export(std::function<void(GPluginSettings&)> inAdjust, const std::string& inRange = "",
                           ActionID inAction = kGIDDQPExportDocumentActionID)
    {
        // Both a front document and an active book are set up for each export, so inAction alone
        // decides which of them goes. Flyer.indd has three pages, which the page range test counts
        // on.
        fHost.SetDocuments(SimDocumentSet::Parse(CatalogueWith("document \"Flyer.indd\"\n"
                                                               "  page 100 100\n  page 100 100\n  page 100 100\n"
                                                               "front \"Flyer.indd\"\n"
                                                               "active-book \"Catalogue.indb\"\n")));
        // The whole choice is reset first, so that no adjustment or range of an earlier table row
        // carries over into this one.
        sChoice = DialogChoice();
        sChoice.Adjust = inAdjust;
        sChoice.PageRange = inRange;
        // The host's records add up over the calls within one test, so the check is for one more
        // than before, not for a fixed count.
        const size_t before = fHost.GetExports().size();
        fHost.RunAction(inAction);
        EXPECT_EQ(before + 1, fHost.GetExports().size());
        // An EXPECT does not stop the function, so back() must not be reached with an empty list;
        // the empty record lets the caller's comparisons go on.
        return fHost.GetExports().empty() ? SimExportRecord() : fHost.GetExports().back();
    }
};

// Four different values, so that a mixed-up edge shows: with choice 1 they arrive as "91=1",
// "93=3", "97=4", "95=2", in the order top, inside, outside, bottom. With choices 0 and 2 the same
// values are set, but none may arrive.
void Bleed(GPluginSettings& ioSettings, long inChoice)
{
    ioSettings.SetBleedChoice(inChoice);
    ioSettings.SetBleedTopValue(1);
    ioSettings.SetBleedBottomValue(2);
    ioSettings.SetBleedInsideValue(3);
    ioSettings.SetBleedOutsideValue(4);
}

TEST_F(ExportSettings, EachAdjustmentReachesItsOperationWithItsValueInTheHostsOrder)
{
    // Each expected list starts with "157" and ends with the weight's "88"; a row's own operations
    // stand between them. Weights 0, 1 and 2 arrive as 0.125, 0.25 and 0.5, and a row that sets no
    // weight gets 0.25.
    const struct {
        const char* Name;
        std::function<void(GPluginSettings&)> Adjust;
        Ops Expected;
        bool Spreads;
    } cCases[] = {
        {"none", [](GPluginSettings&) {}, {"157", "88=0.25"}, false},
        {"bleed choice 0 keeps the job options' bleed", [](GPluginSettings& s) { Bleed(s, 0); }, {"157", "88=0.25"},
         false},
        {"bleed choice 1: top, inside, outside, bottom", [](GPluginSettings& s) { Bleed(s, 1); },
         {"157", "141=0", "91=1", "93=3", "97=4", "95=2", "88=0.25"}, false},
        {"bleed choice 2: the document's bleed", [](GPluginSettings& s) { Bleed(s, 2); },
         {"157", "141=1", "88=0.25"}, false},
        {"slug", [](GPluginSettings& s) { s.SetBleedSlugArea(true); }, {"157", "143=1", "88=0.25"}, false},
        {"spreads", [](GPluginSettings& s) { s.SetPrintSpreads(true); }, {"157", "5=1", "88=0.25"}, true},
        {"crop marks", [](GPluginSettings& s) { s.SetTrim(true); }, {"157", "30=1", "88=0.25"}, false},
        {"bleed marks", [](GPluginSettings& s) { s.SetBleedMarks(true); }, {"157", "29=1", "88=0.25"}, false},
        {"registration marks", [](GPluginSettings& s) { s.SetPrinterRegistration(true); }, {"157", "31=1", "88=0.25"},
         false},
        {"colour bars", [](GPluginSettings& s) { s.SetColorBars(true); }, {"157", "32=1", "88=0.25"}, false},
        {"page information", [](GPluginSettings& s) { s.SetPageInfo(true); }, {"157", "33=1", "88=0.25"}, false},
        {"all marks alone is not applied", [](GPluginSettings& s) { s.SetPrinterMarks(true); }, {"157", "88=0.25"},
         false},
        {"offset above 0", [](GPluginSettings& s) { s.SetMarkOffset(6); }, {"157", "34=6", "88=0.25"}, false},
        {"offset 0 sets none", [](GPluginSettings& s) { s.SetMarkOffset(0); }, {"157", "88=0.25"}, false},
        {"weight 0", [](GPluginSettings& s) { s.SetMarkWeight(0); }, {"157", "88=0.125"}, false},
        {"weight 1", [](GPluginSettings& s) { s.SetMarkWeight(1); }, {"157", "88=0.25"}, false},
        {"weight 2", [](GPluginSettings& s) { s.SetMarkWeight(2); }, {"157", "88=0.5"}, false},
        {"everything",
         [](GPluginSettings& s) {
             Bleed(s, 1);
             s.SetBleedSlugArea(true);
             s.SetPrintSpreads(true);
             s.SetTrim(true);
             s.SetBleedMarks(true);
             s.SetPrinterRegistration(true);
             s.SetColorBars(true);
             s.SetPageInfo(true);
             // A fraction, to show that the offset is not cut to a whole number.
             s.SetMarkOffset(8.5);
             s.SetMarkWeight(2);
         },
         {"157", "141=0", "91=1", "93=3", "97=4", "95=2", "143=1", "5=1", "30=1", "29=1", "31=1", "32=1", "33=1",
          "34=8.5", "88=0.5"},
         true},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        const SimExportRecord record = Export(test.Adjust);
        EXPECT_EQ(kSuccess, record.Result);
        EXPECT_EQ(test.Expected, record.PreferenceOps);
        EXPECT_EQ(test.Spreads, record.Spreads);
        EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
        // All rows share one fixture, so boxes left here would count against the next row.
        ClearShownErrors();
    }
}

// The book's preferences go through their own command, in the same order.
TEST_F(ExportSettings, ABooksPreferencesCarryTheSameAdjustments)
{
    const SimExportRecord record = Export(
        [](GPluginSettings& s) {
            Bleed(s, 1);
            s.SetTrim(true);
            // Weight 0 gives 0.125, which differs from the 0.25 of an export without a weight, so
            // the last operation proves that the book's export received the setting.
            s.SetMarkWeight(0);
        },
        "", kGIDDQPExportBookActionID);
    // The front document is open as well; the name shows that the book was exported in its place.
    EXPECT_EQ("Catalogue.indb", record.BookName);
    EXPECT_EQ((Ops{"157", "141=0", "91=1", "93=3", "97=4", "95=2", "30=1", "88=0.125"}), record.PreferenceOps);
}

TEST_F(ExportSettings, ThePagesOfARangeAreThePagesExported)
{
    // An empty range means all three pages, and "1,3" must leave out page 2 rather than span it.
    const struct {
        const char* Range;
        std::vector<int32_t> Pages;
    } cCases[] = {
        {"", {1, 2, 3}},
        {"2-3", {2, 3}},
        {"1,3", {1, 3}},
        {"3", {3}},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Range);
        EXPECT_EQ(test.Pages, Export([](GPluginSettings&) {}, test.Range).Pages);
    }
}

}  // namespace

}  // namespace ExportSettingsTests
