// The book export end to end: the book action of the plug-in linked into
// this program runs in the simulated host with the printer-processor
// stand-in as its own program. Every document of the book is opened for the
// font check and closed again, the book export command writes one PDF
// (read back by pdfinfo), and the stand-in takes the PDF job and then the
// package job. Every failure of the host ends the export with its message
// and no job.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugin/host/GIDDQPIDs.h"
#include "shim/host/HostIDs.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace BookExportEndToEndTests {

using namespace ExportTestSupport;
using StandInSupport::ReadHost;

namespace {

class BookExportEndToEnd : public ExportTest {
protected:
    // The catalogue with lines added (after the content lines) and the book
    // made active.
    void SetBook(const std::string& inDocumentLines = std::string(), const std::string& inBookLines = std::string())
    {
        fHost.SetDocuments(
            SimDocumentSet::Parse(inDocumentLines + CatalogueWith(inBookLines + "active-book \"Catalogue.indb\"\n")));
    }
    const SimExportRecord* LastExport() const
    {
        return fHost.GetExports().empty() ? nullptr : &fHost.GetExports().back();
    }
};

TEST_F(BookExportEndToEnd, ABookReachesThePrinterProcessorAsOnePDFAndThenAsItsPackage)
{
    SetBook(std::string(), "  save-needed\n");
    const int peer = StartPeer("book", 2);
    ASSERT_NE(0, peer);
    sChoice.Package = true;
    sChoice.Trim = true;
    fHost.RunAction(kGIDDQPExportBookActionID);

    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Title << ": " << ShownErrors().front().Text;
    const SimExportRecord* record = LastExport();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kSuccess, record->Result);
    EXPECT_EQ("Catalogue.indb", record->BookName);
    EXPECT_TRUE(record->AllDocuments);
    EXPECT_EQ((std::vector<std::string>{"Cover.indd", "Chapter 1.indd", "Chapter 2.indd"}), record->BookDocuments);
    EXPECT_EQ("Catalogue.indb", record->ActiveBook);
    // The preferences command carried the job options and the crop marks.
    ASSERT_FALSE(record->PreferenceOps.empty());
    EXPECT_EQ("157", record->PreferenceOps.front());
    EXPECT_EQ("88=0.25", record->PreferenceOps.back());
    // Each document was opened for the font check and closed again; the
    // book was saved first.
    EXPECT_EQ(3u, fHost.GetLog().CallsOf("OpenDocument").size());
    EXPECT_EQ(3u, fHost.GetLog().CallsOf("Close").size());
    EXPECT_EQ(1, fHost.FindBook("Catalogue.indb")->fSaveCount);

    // An independent reader: four pages, the first in US Letter grown by the
    // marks' margin of 18 points a side.
    const std::string info = PdfInfo(record->OutputPath);
    ASSERT_FALSE(info.empty()) << "pdfinfo could not read " << record->OutputPath;
    EXPECT_NE(std::string::npos, info.find("Pages:           4\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Page size:       648 x 828 pts")) << info;

    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    const std::string log = ReadHost(fLog);
    EXPECT_TRUE(JobsInOrder(log, {"Catalogue.pdf", "Catalogue Folder"})) << log;
    ASSERT_EQ(1u, fHost.GetPackages().size());
    EXPECT_EQ("Catalogue.indb", fHost.GetPackages()[0]->fTargetName);
    std::printf("The book's PDF (pdfinfo):\n%s\nThe printer-processor stand-in received:\n%s\n", info.c_str(),
                log.c_str());
}

TEST_F(BookExportEndToEnd, ABookWithChosenDocumentsSendsOnlyTheirPagesAsOneJob)
{
    SetBook(std::string(), "  output \"Chapter 1.indd\"\n  output \"Chapter 2.indd\"\n");
    const int peer = StartPeer("chosen", 1);
    ASSERT_NE(0, peer);
    fHost.RunAction(kGIDDQPExportBookActionID);

    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    const SimExportRecord* record = LastExport();
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(record->AllDocuments);
    EXPECT_EQ((std::vector<std::string>{"Chapter 1.indd", "Chapter 2.indd"}), record->BookDocuments);
    const std::string info = PdfInfo(record->OutputPath);
    EXPECT_NE(std::string::npos, info.find("Pages:           3\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Page size:       595.276 x 841.89 pts")) << info;
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    const std::string log = ReadHost(fLog);
    EXPECT_TRUE(JobsInOrder(log, {"Catalogue.pdf"})) << log;
    EXPECT_EQ(std::string::npos, log.find("Folder")) << log;
    EXPECT_TRUE(fHost.GetPackages().empty());
}

// A document of the book that cannot be opened, or that opens without a
// document interface, ends the font check; the export goes on to the host's
// book export, which opens every document and fails: wherever the document
// stands in the book, the user is told, no job goes, and no document is
// left open.
TEST_F(BookExportEndToEnd, ADocumentThatCannotBeOpenedFailsTheBookExportWithItsMessageAndNoJob)
{
    const struct {
        const char* fDocument;
        const char* fFlag;
    } cCases[] = {
        {"Cover.indd", "open-fails"},
        {"Chapter 1.indd", "open-fails"},
        {"Chapter 2.indd", "open-fails"},
        {"Chapter 1.indd", "invalid"},
    };
    ASSERT_NE(0, StartPeer("unopened", 0));
    for (const auto& test : cCases) {
        SCOPED_TRACE(std::string(test.fDocument) + " " + test.fFlag);
        std::string documents = CatalogueWith("active-book \"Catalogue.indb\"\n");
        const std::string line = "document \"" + std::string(test.fDocument) + "\"\n";
        documents.insert(documents.find(line) + line.size(), std::string("  ") + test.fFlag + "\n");
        fHost.SetDocuments(SimDocumentSet::Parse(documents));
        ClearShownErrors();
        const size_t exports = fHost.GetExports().size();
        fHost.RunAction(kGIDDQPExportBookActionID);
        ASSERT_EQ(1u, ShownErrors().size());
        EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
        EXPECT_EQ("Plug-in Error: Unable to execute PDF Export command", ShownErrors()[0].Text);
        ASSERT_EQ(exports + 1, fHost.GetExports().size());
        EXPECT_NE(kSuccess, LastExport()->Result);
        for (const char* name : {"Cover.indd", "Chapter 1.indd", "Chapter 2.indd"})
            EXPECT_EQ(0, fHost.FindDocument(name)->fOpenCount) << name;
    }
    EXPECT_TRUE(ReadHost(fLog).empty()) << ReadHost(fLog);
}

TEST_F(BookExportEndToEnd, EachHostFailureEndsTheBookExportWithItsMessageAndNoJob)
{
    enum Failure { kNone, kPrefsCommandMissing, kPrefsFail, kBookCommandMissing, kBookDataMissing, kBookCommandFails,
                   kPackageFails, kPackageMissing, kNoActiveBook, kNoBook };
    const struct {
        const char* fName;
        const char* fDocuments;  // documents put before the catalogue's
        const char* fBook;       // lines added to the book
        Failure fFailure;
        const char* fText;
    } cCases[] = {
        {"one font", "document \"Extra.indd\"\n  page 600 800\n  missing-font \"Minion Pro\"\n",
         "  content \"Extra.indd\"\n", kNone,
         "Plug-in Error: Font is Missing! Correct the following font and try again:\nExtra.indd : \n    1. Minion Pro\n"},
        {"fonts of two documents",
         "document \"A.indd\"\n  page 600 800\n  missing-font \"X\"\ndocument \"B.indd\"\n  page 600 800\n"
         "  missing-font \"Y\"\n  missing-font \"Z\"\n",
         "  content \"A.indd\"\n  content \"B.indd\"\n", kNone,
         "Plug-in Error: Fonts are Missing! Correct the following fonts and try again:\nA.indd : \n    1. X\n"
         "\nB.indd : \n    1. Y\n    2. Z\n"},
        {"no preferences command", "", "", kPrefsCommandMissing, "Plug-in Error: Unable to retrieve PDF Export preferences"},
        // No error before: the failed preferences command is reported as such.
        {"preferences fail", "", "", kPrefsFail, "Plug-in Error: Unable to execute PDF Export command"},
        // The error that ended the font check is the one reported.
        {"preferences fail after a document that did not open", "document \"Locked.indd\"\n  open-fails\n  page 600 800\n",
         "  content \"Locked.indd\"\n", kPrefsFail, "Plug-in Error: Unable to open document."},
        {"preferences fail after an invalid document", "document \"Broken.indd\"\n  invalid\n  page 600 800\n",
         "  content \"Broken.indd\"\n", kPrefsFail, "Plug-in Error: Invalid document."},
        {"no book command", "", "", kBookCommandMissing, "Plug-in Error: PDF Export command not found"},
        {"no book export data", "", "", kBookDataMissing, "Plug-in Error: PDF Export command not found"},
        {"book command fails", "", "", kBookCommandFails, "Plug-in Error: Unable to execute PDF Export command"},
        {"package fails", "", "", kPackageFails, "Plug-in Error: Unable to execute Create Package command"},
        {"no package object", "", "", kPackageMissing, "Plug-in Error: Create Package command not found"},
        {"no active book", "", "", kNoActiveBook, "Plug-in Error: No current book."},
        {"no book", "", "", kNoBook, "Plug-in Error: Book is either empty or invalid."},
    };
    // The peer registers the Relvox; only the package cases send it a job.
    ASSERT_NE(0, StartPeer("failures", 0));
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        SetBook(test.fDocuments, test.fBook);
        if (test.fFailure == kNoActiveBook)
            fHost.SetActiveBook("");
        if (test.fFailure == kNoBook)
            fHost.SetDocuments(SimDocumentSet());
        fHost.SetClassMissing(kPDFExportPrefsCmdBoss, test.fFailure == kPrefsCommandMissing);
        fHost.SetCommandResult(kPDFExportPrefsCmdBoss, test.fFailure == kPrefsFail ? kFailure : kSuccess);
        fHost.SetClassMissing(kBookExportCmdBoss, test.fFailure == kBookCommandMissing);
        fHost.SetCommandInterfaceMissing(IID_IBOOKEXPORTDATA, test.fFailure == kBookDataMissing);
        fHost.SetCommandResult(kBookExportCmdBoss, test.fFailure == kBookCommandFails ? kFailure : kSuccess);
        fHost.SetPackageResult(test.fFailure == kPackageFails ? kFailure : kSuccess);
        fHost.SetClassMissing(kBookPackageBoss, test.fFailure == kPackageMissing);
        sChoice.Package = test.fFailure == kPackageFails || test.fFailure == kPackageMissing;
        ClearShownErrors();
        const size_t exports = fHost.GetExports().size();
        fHost.RunAction(kGIDDQPExportBookActionID);
        ASSERT_EQ(1u, ShownErrors().size());
        EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
        EXPECT_EQ(test.fText, ShownErrors()[0].Text);
        // Only the package failures come after a PDF the host wrote.
        const bool written = fHost.GetExports().size() > exports && fHost.GetExports().back().Result == kSuccess;
        EXPECT_EQ(test.fFailure == kPackageFails || test.fFailure == kPackageMissing, written);
    }
}

}  // namespace

}  // namespace BookExportEndToEndTests
