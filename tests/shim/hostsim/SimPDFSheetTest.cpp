// The PDF the simulated host writes shows what the preferences ask for: the
// pages are drawn by an independent reader (pdftoppm) and the pixels are
// looked at where each mark, the bleed and the slug must be and must not be
// (each sheet pictured in the program's picture folder).
// Pages are 100 x 100 points; positions are in points from the sheet's
// top-left corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimPDFSheet.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PdfPixels.h"
#include "tests/support/TestPictures.h"

namespace {

const QColor cContent(120, 170, 230);
const QColor cSlug(255, 236, 160);

enum Look { kContent, kSlug, kInk, kWhite, kCyan, kMagenta, kYellow };

struct Probe {
    double X, Y;
    Look Expected;
};

const char* LookName(Look inLook)
{
    const char* names[] = {"content", "slug", "ink", "white", "cyan", "magenta", "yellow"};
    return names[inLook];
}

bool Shows(const PdfPixels& inPage, const Probe& inProbe)
{
    switch (inProbe.Expected) {
    case kContent: return inPage.Is(inProbe.X, inProbe.Y, cContent);
    case kSlug: return inPage.Is(inProbe.X, inProbe.Y, cSlug);
    case kInk: return inPage.HasInk(inProbe.X, inProbe.Y);
    case kWhite: return inPage.IsWhite(inProbe.X, inProbe.Y);
    case kCyan: return inPage.Is(inProbe.X, inProbe.Y, Qt::cyan);
    case kMagenta: return inPage.Is(inProbe.X, inProbe.Y, Qt::magenta);
    case kYellow: return inPage.Is(inProbe.X, inProbe.Y, Qt::yellow);
    }
    return false;
}

class SimPDFSheet : public testing::Test {
protected:
    void SetUp() override
    {
        fHost.SetDocuments(SimDocumentSet::Parse("document \"P.indd\"\n  bleed 9\n"
                                                 "  page 100 100\n  page 100 100\n  page 100 100\n"
                                                 "document \"Brochure.indd\"\n  bleed 3\n"
                                                 "  page 595.276 841.89\n  page 595.276 841.89\n"
                                                 "  page 419.528 595.276\n"
                                                 "document \"Fraction.indd\"\n  page 100.4 100.4\n"));
        fDocument = fHost.FindDocument("P.indd");
    }
    // Writes the pages with the settings; the PDF's Linux path.
    std::string Write(const std::vector<int32_t>& inPages, const SimPDFSettings& inSettings, bool inSpreads)
    {
        std::vector<SimPDFPage> pages;
        for (int32_t number : inPages)
            pages.push_back(SimPDFPage{fDocument, number});
        return WritePages(pages, inSettings, inSpreads);
    }
    std::string WritePages(const std::vector<SimPDFPage>& inPages, const SimPDFSettings& inSettings, bool inSpreads)
    {
        const std::string path = GTestSupport::TestFolder() + "/sheet.pdf";
        std::string windows = path;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        EXPECT_EQ(kSuccess, SimWritePDF(inPages, inSettings, inSpreads, "P", PMString(windows.c_str())));
        return GTestSupport::LinuxOf(path);
    }

    SimHost fHost;
    SimDocument* fDocument = nullptr;
};

SimPDFSettings With(std::function<void(SimPDFSettings&)> inChange)
{
    SimPDFSettings settings;
    inChange(settings);
    return settings;
}

// Bleed top 3, inside 6, bottom 9, outside 12: each side tells which it got.
void SetOwnUnequalBleed(SimPDFSettings& ioSettings)
{
    ioSettings.Bleed[0] = 3;
    ioSettings.Bleed[1] = 6;
    ioSettings.Bleed[2] = 9;
    ioSettings.Bleed[3] = 12;
}

TEST_F(SimPDFSheet, EachSettingShowsWhereItMustAndNowhereElse)
{
    const struct {
        const char* Name;
        SimPDFSettings Settings;
        std::vector<int32_t> Pages;
        double Width, Height;
        std::vector<Probe> Probes;
    } cCases[] = {
        {"the page alone", SimPDFSettings(), {1}, 100, 100, {{50, 50, kContent}, {1, 1, kContent}, {99, 99, kContent}}},
        // Marks make a band of 18 points round the page (trim 18 to 118).
        {"own bleed on an odd page: inside left",
         With([](SimPDFSettings& s) { SetOwnUnequalBleed(s); s.CropMarks = true; s.MarkWeight = 0.5; }), {1}, 136, 136,
         {{13, 60, kContent}, {11, 60, kWhite}, {129, 60, kContent}, {131, 60, kWhite},
          {60, 16, kContent}, {60, 14, kWhite}, {60, 126, kContent}, {60, 128, kWhite}}},
        {"own bleed on an even page: inside right",
         With([](SimPDFSettings& s) { SetOwnUnequalBleed(s); s.CropMarks = true; s.MarkWeight = 0.5; }), {2}, 136, 136,
         {{7, 60, kContent}, {5, 60, kWhite}, {123, 60, kContent}, {125, 60, kWhite}}},
        {"the document's bleed",
         With([](SimPDFSettings& s) { SetOwnUnequalBleed(s); s.UseDocumentBleed = true; s.CropMarks = true; }), {1}, 136, 136,
         {{10, 60, kContent}, {8, 60, kWhite}, {126, 60, kContent}, {128, 60, kWhite}, {60, 10, kContent}}},
        {"bleed without marks: the sheet is the bleed", With([](SimPDFSettings& s) { SetOwnUnequalBleed(s); }), {1}, 118, 112,
         {{1, 60, kContent}, {117, 60, kContent}}},
        {"the slug beyond the bleed",
         With([](SimPDFSettings& s) { s.Bleed[0] = s.Bleed[1] = s.Bleed[2] = s.Bleed[3] = 6; s.Slug = true; }), {1},
         130, 130, {{3, 60, kSlug}, {60, 3, kSlug}, {127, 60, kSlug}, {60, 127, kSlug}, {10, 60, kContent}}},
        {"crop marks along the trim",
         With([](SimPDFSettings& s) { s.CropMarks = true; s.MarkWeight = 0.5; }), {1}, 136, 136,
         {{9, 18, kInk}, {18, 9, kInk}, {127, 18, kInk}, {118, 127, kInk}, {9, 60, kWhite}, {60, 9, kWhite}}},
        {"crop marks at the offset",
         With([](SimPDFSettings& s) { s.CropMarks = true; s.MarkWeight = 0.5; s.MarkOffset = 6; }), {1}, 148, 148,
         {{9, 24, kInk}, {21, 24, kWhite}, {24, 9, kInk}, {24, 21, kWhite}, {139, 124, kInk}, {127, 124, kWhite}}},
        {"bleed marks along the bleed",
         With([](SimPDFSettings& s) {
             s.Bleed[0] = s.Bleed[1] = s.Bleed[2] = s.Bleed[3] = 6;
             s.BleedMarks = true;
             s.MarkWeight = 0.5;
         }),
         {1}, 136, 136, {{5, 12, kInk}, {12, 5, kInk}, {5, 18, kWhite}, {18, 5, kWhite}, {131, 124, kInk}}},
        {"registration targets top, left and right",
         With([](SimPDFSettings& s) { s.RegistrationMarks = true; s.MarkWeight = 0.5; }), {1}, 136, 136,
         {{64, 9, kInk}, {9, 64, kInk}, {127, 64, kInk}, {68, 4, kInk}, {64, 127, kWhite}, {30, 9, kWhite}}},
        {"colour bars in the top band",
         With([](SimPDFSettings& s) { s.ColorBars = true; s.MarkOffset = 3; }), {1}, 142, 142,
         {{25, 12, kCyan}, {33, 12, kMagenta}, {41, 12, kYellow}, {49, 12, kInk}, {25, 130, kWhite}}},
        {"spreads: facing pages on one sheet, outside bleed on both sides",
         With([](SimPDFSettings& s) { SetOwnUnequalBleed(s); }), {2, 3}, 224, 112,
         {{1, 60, kContent}, {223, 60, kContent}, {112, 60, kContent}}},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        const bool spreads = test.Pages.size() > 1;
        const PdfPixels page(Write(test.Pages, test.Settings, spreads), 1, 4);
        ASSERT_FALSE(page.IsNull());
        GTestSupport::SavePicture(page.Image(), QStringLiteral("sheet ") + QString::fromUtf8(test.Name));
        EXPECT_NEAR(test.Width, page.Width(), 1);
        EXPECT_NEAR(test.Height, page.Height(), 1);
        for (const Probe& probe : test.Probes)
            EXPECT_TRUE(Shows(page, probe)) << LookName(probe.Expected) << " at " << probe.X << ", " << probe.Y
                                            << " is " << page.At(probe.X, probe.Y).name().toStdString();
    }
}

// Each page says where the document's page is on its sheet: readers find
// the sheet (MediaBox), the page (TrimBox) and the page with its bleed
// (BleedBox) as drawn, to the thousandth of a point (qpdf reads the page
// dictionaries; poppler, which prints two decimals, agrees), and qpdf finds
// the file sound.
TEST_F(SimPDFSheet, EachPageDeclaresItsSheetTrimAndBleedExactly)
{
    const auto marks = [](SimPDFSettings& s) {
        s.CropMarks = s.BleedMarks = s.RegistrationMarks = s.ColorBars = s.PageInformation = true;
        s.MarkWeight = 0.5;
    };
    struct Page {
        const char* Document;
        int32_t Number;
    };
    const struct {
        const char* Name;
        SimPDFSettings Settings;
        bool Spreads;
        std::vector<Page> Pages;
        std::vector<PdfPageBoxes> Boxes;
    } cCases[] = {
        {"an A5 page alone keeps its width: sheet, trim and bleed are the page",
         SimPDFSettings(),
         false,
         {{"Brochure.indd", 3}},
         {{{0, 0, 419.528, 595.276}, {0, 0, 419.528, 595.276}, {0, 0, 419.528, 595.276}}}},
        // The marks' band is the offset and 18 points: the page sits 24 points in.
        {"an A4 page with bleed 9 and marks at offset 6",
         With([&](SimPDFSettings& s) {
             s.Bleed[0] = s.Bleed[1] = s.Bleed[2] = s.Bleed[3] = 9;
             marks(s);
             s.MarkOffset = 6;
         }),
         false,
         {{"Brochure.indd", 2}},
         {{{0, 0, 643.276, 889.89}, {24, 24, 619.276, 865.89}, {15, 15, 628.276, 874.89}}}},
        // Top 3, inside (left on an odd page) 6, bottom 9, outside 12.
        {"unequal bleed without marks: the sheet is the bleed",
         With(SetOwnUnequalBleed),
         false,
         {{"P.indd", 1}},
         {{{0, 0, 118, 112}, {6, 9, 106, 109}, {0, 0, 118, 112}}}},
        {"the slug beyond the bleed",
         With([](SimPDFSettings& s) {
             s.Bleed[0] = s.Bleed[1] = s.Bleed[2] = s.Bleed[3] = 6;
             s.Slug = true;
         }),
         false,
         {{"P.indd", 1}},
         {{{0, 0, 130, 130}, {15, 15, 115, 115}, {9, 9, 121, 121}}}},
        // The spread's trim holds both pages, the bleed its outside on both sides.
        {"a spread of an A4 and an A5 page with marks",
         With([&](SimPDFSettings& s) {
             SetOwnUnequalBleed(s);
             marks(s);
         }),
         true,
         {{"Brochure.indd", 2}, {"Brochure.indd", 3}},
         {{{0, 0, 1050.804, 877.89}, {18, 18, 1032.804, 859.89}, {6, 9, 1044.804, 862.89}}}},
        {"a book's pages of two documents, each with its document's bleed",
         With([](SimPDFSettings& s) { s.UseDocumentBleed = true; }),
         false,
         {{"P.indd", 1}, {"Brochure.indd", 3}, {"P.indd", 2}},
         {{{0, 0, 118, 118}, {9, 9, 109, 109}, {0, 0, 118, 118}},
          {{0, 0, 425.528, 601.276}, {3, 3, 422.528, 598.276}, {0, 0, 425.528, 601.276}},
          {{0, 0, 118, 118}, {9, 9, 109, 109}, {0, 0, 118, 118}}}},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        std::vector<SimPDFPage> pages;
        for (const Page& page : test.Pages)
            pages.push_back(SimPDFPage{fHost.FindDocument(page.Document), page.Number});
        const std::string pdf = WritePages(pages, test.Settings, test.Spreads);
        EXPECT_TRUE(PdfPixels::ChecksClean(pdf));
        const std::vector<PdfPageBoxes> declared = PdfPixels::DeclaredPageBoxes(pdf);
        const std::vector<PdfPageBoxes> read = PdfPixels::PageBoxes(pdf);
        ASSERT_EQ(test.Boxes.size(), declared.size());
        ASSERT_EQ(test.Boxes.size(), read.size());
        for (size_t i = 0; i < test.Boxes.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const PdfPageBoxes& expected = test.Boxes[i];
            // Each reader's boxes, to its precision.
            for (const auto& reader : {std::make_pair(declared[i], 0.001), std::make_pair(read[i], 0.0051)}) {
                const PdfPageBoxes& boxes = reader.first;
                EXPECT_TRUE(expected.Media.Near(boxes.Media, reader.second)) << "MediaBox " << boxes.Media;
                EXPECT_TRUE(expected.Trim.Near(boxes.Trim, reader.second)) << "TrimBox " << boxes.Trim;
                EXPECT_TRUE(expected.Bleed.Near(boxes.Bleed, reader.second)) << "BleedBox " << boxes.Bleed;
            }
        }
    }
}

// A page of 100.4 points: the sheet keeps its fraction of a point, and the
// drawing its place on it, to an eighth of a point (8 pixels a point). With
// a bleed of 3 and crop marks, the bleed runs from 15 to 121.4 points.
TEST_F(SimPDFSheet, TheDrawingKeepsItsPlaceOnASheetOfAFractionOfAPoint)
{
    SimPDFSettings settings;
    settings.Bleed[0] = settings.Bleed[1] = settings.Bleed[2] = settings.Bleed[3] = 3;
    settings.CropMarks = true;
    settings.MarkWeight = 0.5;
    const PdfPixels page(WritePages({{fHost.FindDocument("Fraction.indd"), 1}}, settings, false), 1, 8);
    ASSERT_FALSE(page.IsNull());
    EXPECT_NEAR(136.4, page.Width(), 0.2);
    EXPECT_NEAR(136.4, page.Height(), 0.2);
    const struct {
        double X, Y;
        QColor Colour;
    } cProbes[] = {
        {60, 14.8, Qt::white},
        {60, 15.2, cContent},
        {60, 121.2, cContent},
        {60, 121.6, Qt::white},
        {14.8, 60, Qt::white},
        {15.2, 60, cContent},
        {121.2, 60, cContent},
        {121.6, 60, Qt::white},
        // The crop mark at the top right reaches the sheet's edge.
        {136.2, 18.05, Qt::black},
        {136.2, 18.4, Qt::white},
    };
    for (const auto& probe : cProbes)
        EXPECT_TRUE(page.Is(probe.X, probe.Y, probe.Colour))
            << probe.X << ", " << probe.Y << " is " << page.At(probe.X, probe.Y).name().toStdString();
}

TEST_F(SimPDFSheet, PageInformationSitsInTheBottomBandAtTheOffset)
{
    for (double offset : {0.0, 10.0}) {
        SCOPED_TRACE(offset);
        SimPDFSettings settings;
        settings.PageInformation = true;
        settings.MarkOffset = offset;
        const PdfPixels page(Write({2}, settings, false), 1, 4);
        GTestSupport::SavePicture(page.Image(), QStringLiteral("sheet page information at offset %1").arg(offset));
        const double trim = 18 + offset, bottom = trim + 100;
        // Glyphs between the offset and the baseline 12 points beyond it, none nearer the page.
        EXPECT_GT(page.InkIn(trim, bottom + offset + 5, 40, 7), 20);
        EXPECT_EQ(0, page.InkIn(trim, bottom + 0.5, 60, offset + 3));
    }
}

TEST_F(SimPDFSheet, TheMarkWeightIsTheLinesWidth)
{
    // 16 pixels a point: 0.125, 0.25 and 0.5 points are 2, 4 and 8 pixels.
    for (const auto& weight : {std::make_pair(0.125, 2), std::make_pair(0.25, 4), std::make_pair(0.5, 8)}) {
        SCOPED_TRACE(weight.first);
        SimPDFSettings settings;
        settings.CropMarks = true;
        settings.MarkWeight = weight.first;
        const PdfPixels page(Write({1}, settings, false), 1, 16);
        EXPECT_NEAR(weight.second, page.Thickness(9, 16, 20), 1);
    }
}

TEST_F(SimPDFSheet, WithoutSpreadsEachPageHasItsSheet)
{
    EXPECT_EQ(2, PdfPixels::PageCount(Write({2, 3}, SimPDFSettings(), false)));
    EXPECT_EQ(1, PdfPixels::PageCount(Write({2, 3}, SimPDFSettings(), true)));
    // A spread begins with an even page: 1 stays alone, 2 and 3 face each other.
    EXPECT_EQ(2, PdfPixels::PageCount(Write({1, 2, 3}, SimPDFSettings(), true)));
}

}  // namespace
