// The host's PDF export writes the pages of the document they were taken
// from, whatever their numbers: the page ids of long documents open side by
// side never name another document's page. The PDF is read back by an
// independent reader (pdftotext): each page's label names its document and
// number.
#include <gtest/gtest.h>

#include <algorithm>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimHost.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PdfPixels.h"

namespace {

// Long, then Other, then Huge: under any scheme that numbers pages from a
// document's id, Long's high pages would run into Other's.
SimDocumentSet LongDocuments()
{
    SimDocumentSet set;
    for (const auto& document : {std::make_pair("Long", 1200), std::make_pair("Other", 200),
                                 std::make_pair("Huge", 10000)}) {
        SimDocumentSpec spec;
        spec.Name = document.first;
        spec.Pages.assign(static_cast<size_t>(document.second), {400, 400});
        set.Documents.push_back(spec);
    }
    return set;
}

class PageExport {
public:
    explicit PageExport(SimHost& ioHost) : fHost(ioHost) { fHost.SetDocuments(LongDocuments()); }

    // The pages of a range of a document, as the plug-in asks its page list.
    UIDList Range(const char* inDocument, const char* inRange)
    {
        UIDList pages(&fHost.GetDataBaseObject());
        EXPECT_EQ(kSuccess, fHost.FindDocument(inDocument)->fPageList->ParsePageRange(PMString(inRange), &pages, 0))
            << inDocument << " " << inRange;
        return pages;
    }

    // Processes an export command of these pages; the command's result.
    ErrCode Export(const UIDList& inPages)
    {
        const std::string folder = GTestSupport::TestFolder();
        std::string windows = folder;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        SimWriteFile(PMString((windows + "\\Pages.joboptions").c_str()), "<< /Name (Pages) >>\r\n");
        fPdf = GTestSupport::LinuxOf(folder + "/Pages.pdf");

        ICommand* command = fHost.CreateCommand(kPDFExportCmdBoss);
        auto* prefs = static_cast<IPDFExportPrefs*>(command->QueryInterface(IID_IPDFEXPORTPREFS));
        auto* file = static_cast<IOutputFile*>(command->QueryInterface(IID_IOUTPUTFILE));
        auto* pages = static_cast<IOutputPages*>(command->QueryInterface(IID_IOUTPUTPAGES));
        prefs->LoadJobOptions(IDFile(PMString((windows + "\\Pages.joboptions").c_str())));
        const double weight = 0.25;
        prefs->SetMarkWeight(&weight);
        file->SetOutputFile(IDFile(PMString((windows + "\\Pages.pdf").c_str())));
        pages->SetOutputPages(inPages, kFalse);
        const ErrCode result = fHost.ProcessCommand(command);
        pages->Release();
        file->Release();
        prefs->Release();
        command->Release();
        return result;
    }

    std::string fPdf;

private:
    SimHost& fHost;
};

struct PagesCase {
    const char* Name;
    const char* Document;
    const char* Range;
    std::vector<std::string> Labels;  // of the PDF's pages
    std::vector<int32_t> Numbers;     // the export's page numbers
};

class SimPageExport : public testing::TestWithParam<PagesCase> {};

TEST_P(SimPageExport, ThePDFHoldsTheDocumentsPagesAskedFor)
{
    const PagesCase& test = GetParam();
    SimHost host;
    PageExport pageExport(host);
    ASSERT_EQ(kSuccess, pageExport.Export(pageExport.Range(test.Document, test.Range))) << host.GetLog().Describe();
    EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Describe();
    ASSERT_EQ(1u, host.GetExports().size());
    EXPECT_EQ(test.Numbers, host.GetExports()[0].Pages);
    EXPECT_EQ(test.Labels, PdfPixels::PageTexts(pageExport.fPdf));
}

const PagesCase cPagesCases[] = {
    {"FirstPage", "Long", "1", {"Long page 1"}, {1}},
    {"Page999", "Long", "999", {"Long page 999"}, {999}},
    {"Page1000", "Long", "1000", {"Long page 1000"}, {1000}},
    {"Page1100", "Long", "1100", {"Long page 1100"}, {1100}},
    {"AcrossTheThousand", "Long", "999-1001", {"Long page 999", "Long page 1000", "Long page 1001"},
     {999, 1000, 1001}},
    {"TheDocumentAfterALongOne", "Other", "100", {"Other page 100"}, {100}},
    {"TheLastPagesOfTenThousand", "Huge", "9999-10000", {"Huge page 9999", "Huge page 10000"}, {9999, 10000}},
};

INSTANTIATE_TEST_SUITE_P(Pages, SimPageExport, testing::ValuesIn(cPagesCases),
                         [](const testing::TestParamInfo<PagesCase>& inInfo) { return inInfo.param.Name; });

// Pages of two documents in one export, or an id that names no page, are
// the plug-in's fault: a breach, and nothing is written.
TEST(SimPageExportRules, PagesOfMoreThanOneDocumentOrOfNoneAreBreaches)
{
    SimHost host;
    PageExport pageExport(host);
    UIDList mixed = pageExport.Range("Long", "1100");
    UID otherPage = kInvalidUID;
    host.FindDocument("Other")->fPageList->GetNthPageUID(&otherPage, 99);
    mixed.Append(otherPage);
    EXPECT_EQ(kFailure, pageExport.Export(mixed));
    ASSERT_EQ(1u, host.GetLog().Breaches().size()) << host.GetLog().Describe();
    EXPECT_NE(std::string::npos,
              host.GetLog().Breaches()[0].find("pages of more than one document (\"Long\" and \"Other\")"))
        << host.GetLog().Breaches()[0];
    EXPECT_TRUE(PdfPixels::PageTexts(pageExport.fPdf).empty());

    UIDList none(&host.GetDataBaseObject());
    none.Append(otherPage + 100000);
    EXPECT_EQ(kFailure, pageExport.Export(none));
    ASSERT_EQ(2u, host.GetLog().Breaches().size());
    EXPECT_NE(std::string::npos, host.GetLog().Breaches()[1].find("is no page of an open document"))
        << host.GetLog().Breaches()[1];
}

}  // namespace
