// The book side of the export through the simulated host, step by step: the
// active book, the output record that switches the active book and restores
// it, the book export command's values and errors, the font check that opens
// and closes every document of the book, and the package objects' failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/GUTF8Encoding.h"
#include "plugin/GIDDQPBookSupport.h"
#include "plugin/GIDDQPExportBookAction.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "shim/host/HostIDs.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/FileTestSupport.h"

namespace {

// The catalogue and another book; the catalogue is active.
const std::string cBooks = ExportTestSupport::CatalogueWith("book \"Other.indb\"\n"
                                                            "  content \"Chapter 2.indd\"\n"
                                                            "active-book \"Catalogue.indb\"\n");

// Each test starts from the cBooks world, in which Catalogue.indb is the active book. A test
// changes that world through Amend or the switches of fHost and then looks books up by name, so no
// test depends on what another one did.
class BookSupport : public PluginTest {
protected:
    // The base's SetUp runs first, so the cBooks world is the last one set when the test body
    // begins.
    void SetUp() override
    {
        PluginTest::SetUp();
        fHost.SetDocuments(SimDocumentSet::Parse(cBooks));
    }
    // The world of cBooks with lines added to a document or a book: each
    // addition goes after the line where the key (one or more lines) ends.
    void Amend(const std::vector<std::pair<std::string, std::string>>& inAdditions)
    {
        // Every call starts again from cBooks and not from an earlier amendment, so a test can
        // call Amend once per row of a table without the rows adding up.
        std::string text = cBooks;
        for (const auto& addition : inAdditions) {
            // Only the first match counts. A line that occurs in two books, such as the content
            // line of Chapter 2.indd, needs a key that begins at the line of the book meant.
            const size_t at = text.find(addition.first);
            // A failed ASSERT leaves only this helper: the test is marked as failed but goes on
            // with the world it had before. The macro also needs the function to return void.
            ASSERT_NE(std::string::npos, at) << addition.first;
            // The search for the line's end starts at the key's last character, so a key may stop
            // inside a line (the closing quote may be missing) or end with the newline itself.
            const size_t end = text.find('\n', at + addition.first.size() - 1) + 1;
            // The text goes directly after the key's line, so of two additions with the same key
            // the later one comes out first. A later key may also match text that an earlier
            // addition inserted.
            text.insert(end, addition.second + "\n");
        }
        fHost.SetDocuments(SimDocumentSet::Parse(text));
    }
    // Reads the simulated manager's field instead of calling GetActiveBook, so the check does not
    // rest on the code under test and adds no call to the host's log. Empty when no book is
    // active.
    std::string ActiveBook()
    {
        SimBook* book = fHost.GetBookManagerObject().fActiveBook;
        return book ? book->fBookName : std::string();
    }
    // The name must be that of a book in the current world, because the result of FindBook is used
    // without a check.
    IDFile BookFile(const std::string& inName) { return fHost.FindBook(inName)->GetFile(); }
    // Catalogue.pdf in a fresh folder.
    IDFile PDFFile()
    {
        // The folder is made on the first call only. Later calls in the same test give the same
        // path, which lets a test compare the recorded output path with a second PDFFile().
        if (fOutput.IsEmpty())
            fOutput = GTestSupport::FreshTestFolder("C:/Out") / GPathName("Catalogue.pdf");
        IDFile file;
        GPathNameToIDFile(file, fOutput);
        return file;
    }
    GPathName fOutput;
};

TEST_F(BookSupport, TheActiveBookOrWhyThereIsNone)
{
    // Starts at -1 so that the 0 expected below proves that the function wrote it.
    int32_t error = -1;
    EXPECT_EQ(fHost.FindBook("Catalogue.indb"), GetActiveBook(error));
    EXPECT_EQ(0, error);

    // The books stay open and only the active one is taken away, which has an error of its own,
    // 30060023.
    fHost.SetActiveBook("");
    EXPECT_EQ(nullptr, GetActiveBook(error));
    EXPECT_EQ(30060023, error);

    // With no books at all the error is 30060022, and a missing book manager further down gives
    // the same one even though the books are set again.
    fHost.SetDocuments(SimDocumentSet());
    EXPECT_EQ(nullptr, GetActiveBook(error));
    EXPECT_EQ(30060022, error);

    fHost.SetDocuments(SimDocumentSet::Parse(cBooks));
    fHost.SetBookManagerPresent(false);
    EXPECT_EQ(nullptr, GetActiveBook(error));
    EXPECT_EQ(30060022, error);
    fHost.SetBookManagerPresent(true);
}

TEST_F(BookSupport, TheOutputRecordMakesTheBookOfTheFileActiveAndRestoresThePreviousOne)
{
    // The key spans two lines because the content line alone would match the Catalogue's Chapter
    // 2.indd first.
    Amend({{"book \"Other.indb\"\n  content \"Chapter 2.indd\"", "  output \"Chapter 2.indd\""}});
    const IDFile other = BookFile("Other.indb");
    // Drops the calls made so far, so that the trace at the end holds the record's calls alone.
    fHost.GetLog().Clear();
    {
        // The constructor switches the active book and the destructor switches it back, so the
        // block must end before the restored book can be checked.
        BookOutputInfo output(&other);
        EXPECT_EQ("Other.indb", ActiveBook());
        EXPECT_EQ(1, output.GetDocumentCount());
        EXPECT_EQ(1, output.GetOutputCount());
        ASSERT_NE(nullptr, output.GetDocuments());
        ASSERT_EQ(1, output.GetDocuments()->Length());
        EXPECT_EQ(fHost.FindDocument("Chapter 2.indd")->fUID, (*output.GetDocuments())[0]);
        // Other.indb has one document and that one is chosen, so 1 of 1 counts as all.
        EXPECT_TRUE(output.IsAllDocuments());
    }
    EXPECT_EQ("Catalogue.indb", ActiveBook());
    // GetCurrentActiveBook must come before the first SetActiveBook, or the book to restore would
    // be lost. The output documents are asked for only after the switch, and the last
    // SetActiveBook is the restoring one.
    EXPECT_EQ((std::vector<std::string>{"GetBookOfFile(\"C:\\Books\\Other.indb\")",
                                        "GetBookFile(\"C:\\Books\\Other.indb\")", "GetCurrentActiveBook()",
                                        "FindBook(\"C:\\Books\\Other.indb\")", "SetActiveBook()",
                                        "GetOutputDocuments()", "GetDocumentCount()", "SetActiveBook()"}),
              fHost.GetLog().Trace({"GetBookOfFile", "GetBookFile", "GetCurrentActiveBook", "FindBook",
                                    "SetActiveBook", "GetOutputDocuments", "GetDocumentCount"}));
}

TEST_F(BookSupport, TheBookExportCommandGetsTheBookItsDocumentsAndTheHostsValues)
{
    // A book without chosen documents exports all of them, so the first two rows expect the same
    // list and the same flag; only a partial choice clears the flag.
    const struct {
        const char* fName;
        std::vector<std::string> fOutput;  // the documents chosen for output
        bool fAll;
        std::vector<std::string> fExported;
    } cCases[] = {
        {"none chosen", {}, true, {"Cover.indd", "Chapter 1.indd", "Chapter 2.indd"}},
        {"all chosen", {"Cover.indd", "Chapter 1.indd", "Chapter 2.indd"}, true,
         {"Cover.indd", "Chapter 1.indd", "Chapter 2.indd"}},
        {"some chosen", {"Chapter 1.indd"}, false, {"Chapter 1.indd"}},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        std::vector<std::pair<std::string, std::string>> additions;
        // The first match of each content line is the Catalogue's, so Chapter 2.indd is marked
        // there and not in Other.indb.
        for (const std::string& document : test.fOutput)
            additions.emplace_back("  content \"" + document, "  output \"" + document + "\"");
        Amend(additions);
        // The host keeps the records of earlier rows, so each row checks that exactly one was
        // added before it reads the last one.
        const size_t before = fHost.GetExports().size();
        int32_t error = -1;
        EXPECT_EQ(kSuccess, ExportBookToPDF(BookFile("Catalogue.indb"), PDFFile(), error));
        EXPECT_EQ(0, error);
        ASSERT_EQ(before + 1, fHost.GetExports().size());
        const SimExportRecord& record = fHost.GetExports().back();
        EXPECT_EQ(kSuccess, record.Result);
        EXPECT_EQ("Catalogue.indb", record.BookName);
        EXPECT_EQ(test.fAll, record.AllDocuments);
        EXPECT_EQ(test.fExported, record.BookDocuments);
        EXPECT_EQ(PDFFile().GetPath().GetUTF8String(), record.OutputPath);
        EXPECT_TRUE(record.UseOutputFile);
        EXPECT_EQ(9640, record.ExportStyle);
        EXPECT_EQ(255, record.UIFlags);
    }
    // Without a file name the output file's flag is off.
    int32_t error = -1;
    // The result and the error are left unchecked here; only the recorded flag matters.
    ExportBookToPDF(BookFile("Catalogue.indb"), IDFile(), error);
    EXPECT_FALSE(fHost.GetExports().back().UseOutputFile);
}

// The utility's active book is the book whose panel is in front: while the
// command runs that book is the active one, and the one before comes back.
TEST_F(BookSupport, TheBookExportRunsWithThePanelsBookActiveAndRestoresTheActiveBook)
{
    // The panel shows Other.indb while Catalogue.indb stays the active book, so the two differ
    // when the export begins.
    fHost.SetPanelBook("Other.indb");
    int32_t error = -1;
    EXPECT_EQ(kSuccess, ExportBookToPDF(BookFile("Other.indb"), PDFFile(), error));
    ASSERT_FALSE(fHost.GetExports().empty());
    // The record holds the book that was active while the command ran, which the check after the
    // export can no longer see.
    EXPECT_EQ("Other.indb", fHost.GetExports().back().ActiveBook);
    EXPECT_EQ("Catalogue.indb", ActiveBook());
}

// A command that cannot be had is "not found"; one that fails to run is
// "unable to execute", not "not found".
TEST_F(BookSupport, TheBookExportCommandsErrorsTellMissingFromFailed)
{
    int32_t error = 0;
    fHost.SetClassMissing(kBookExportCmdBoss, true);
    EXPECT_NE(kSuccess, ExportBookToPDF(BookFile("Catalogue.indb"), PDFFile(), error));
    EXPECT_EQ(30060006, error);
    // The switch stays on until it is reset; left on, it would also cause the failure that the
    // next step expects from the missing interface.
    fHost.SetClassMissing(kBookExportCmdBoss, false);

    // The command itself can be had this time but lacks its data interface, which is reported with
    // the same 30060006.
    fHost.SetCommandInterfaceMissing(IID_IBOOKEXPORTDATA, true);
    EXPECT_NE(kSuccess, ExportBookToPDF(BookFile("Catalogue.indb"), PDFFile(), error));
    EXPECT_EQ(30060006, error);
    fHost.SetCommandInterfaceMissing(IID_IBOOKEXPORTDATA, false);

    // The command's own result, 7, comes back as the return value, while the error tells the kind
    // of failure, 30060007.
    fHost.SetCommandResult(kBookExportCmdBoss, 7);
    EXPECT_EQ(7, ExportBookToPDF(BookFile("Catalogue.indb"), PDFFile(), error));
    EXPECT_EQ(30060007, error);
    EXPECT_EQ("Catalogue.indb", ActiveBook());
}

TEST_F(BookSupport, TheFontCheckListsEachDocumentsMissingFontsAndClosesEveryDocument)
{
    Amend({{"document \"Cover.indd\"", "  missing-font \"Minion Pro\""},
           {"document \"Chapter 2.indd\"", "  missing-font \"A\"\n  missing-font \"B\""}});
    int32_t error = 0;
    GString detail;
    // The result counts missing fonts: one in Cover.indd and two in Chapter 2.indd. That the book
    // also has three documents is a coincidence.
    EXPECT_EQ(3, CheckBookDocumentFonts(fHost.FindBook("Catalogue.indb"), error, detail));
    EXPECT_EQ(0, error);
    // Chapter 1.indd misses nothing and gets no heading, and the numbers start again at 1 for each
    // document.
    EXPECT_EQ("\nCover.indd : \n    1. Minion Pro\n\nChapter 2.indd : \n    1. A\n    2. B\n",
              GTestSupport::Utf8Of(detail));
    EXPECT_EQ(3u, fHost.GetLog().CallsOf("OpenDocument").size());
    EXPECT_EQ(3u, fHost.GetLog().CallsOf("Close").size());
    // The first document (id 100) closed with the host's arguments.
    EXPECT_EQ("100, 0, 1, 1", fHost.GetLog().CallsOf("Close").front().Arguments);
}

// A document that cannot be opened, or that opens without a document
// interface, ends the check with its error; the one without an interface
// is closed like every other, and the documents after it are not opened.
TEST_F(BookSupport, ADocumentThatCannotBeCheckedEndsTheCheckAndIsNotLeftOpen)
{
    // A document that fails to open has nothing to close, so only Cover.indd is closed (1). One
    // that opens without its interface is closed as well (2).
    const struct {
        const char* fFlag;
        int32_t fError;
        size_t fCloses;
    } cCases[] = {{"open-fails", 30060021, 1}, {"invalid", 30060020, 2}};
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fFlag);
        // Cover.indd comes first and misses a font, which shows that what was found before the
        // failure is kept in the count and the text.
        Amend({{"document \"Cover.indd\"", "  missing-font \"Minion Pro\""},
               {"document \"Chapter 1.indd\"", std::string("  ") + test.fFlag}});
        fHost.GetLog().Clear();
        int32_t error = 0;
        GString detail;
        EXPECT_EQ(1, CheckBookDocumentFonts(fHost.FindBook("Catalogue.indb"), error, detail));
        EXPECT_EQ(test.fError, error);
        EXPECT_EQ("\nCover.indd : \n    1. Minion Pro\n", GTestSupport::Utf8Of(detail));
        // Cover.indd and Chapter 1.indd were tried; Chapter 2.indd was not.
        EXPECT_EQ(2u, fHost.GetLog().CallsOf("OpenDocument").size());
        EXPECT_EQ(test.fCloses, fHost.GetLog().CallsOf("Close").size());
        EXPECT_EQ(0, fHost.FindDocument("Chapter 1.indd")->fOpenCount);
    }
}

// The package objects' failures through the actions themselves.
class ExposedDocumentAction : public GIDDQPSaveAsAction {
public:
    using GIDDQPSaveAsAction::Package;
};
// The using-declaration changes only the access, so the tests run the action's own Package.
class ExposedBookAction : public GIDDQPExportBookAction {
public:
    using GIDDQPExportBookAction::Package;
};

TEST_F(BookSupport, APackageReportThatFailsKeepsThePackagePath)
{
    fHost.SetDocuments(SimDocumentSet::Parse("document \"Flyer.indd\"\n  page 600 800\nfront \"Flyer.indd\"\n"));
    const GPathName folder = GTestSupport::FreshTestFolder("C:/Packages");
    {
        ExposedDocumentAction action;
        fHost.SetPackageReportResult(2);
        EXPECT_FALSE(action.Package(folder));
        EXPECT_EQ("Plug-in Error: Unable to execute Create Package Report command",
                  GTestSupport::Utf8Of(action.GetErrorText()));
        // The path is set although the call failed; the folder's name is the document's name
        // without its extension.
        EXPECT_TRUE(action.GetPackagePath() == folder / GPathName("Flyer Folder"));
    }
    {
        ExposedDocumentAction action;
        // The result changes from 2 to 1, so that the missing class alone explains the second
        // message.
        fHost.SetPackageReportResult(1);
        fHost.SetClassMissing(kPackageReportBoss, true);
        EXPECT_FALSE(action.Package(folder));
        EXPECT_EQ("Plug-in Error: Create Package Report command not found",
                  GTestSupport::Utf8Of(action.GetErrorText()));
        EXPECT_FALSE(action.GetPackagePath().IsEmpty());
    }
}

TEST_F(BookSupport, TheBooksPackageIsNamedAfterTheBookFileAndHasNoReport)
{
    const GPathName folder = GTestSupport::FreshTestFolder("C:/Packages");
    ExposedBookAction action;
    EXPECT_TRUE(action.Package(folder));
    EXPECT_TRUE(action.GetPackagePath() == folder / GPathName("Catalogue Folder"));
    ASSERT_EQ(1u, fHost.GetPackages().size());
    EXPECT_EQ("Catalogue.indb", fHost.GetPackages()[0]->fTargetName);
    EXPECT_EQ((std::vector<std::string>{"6=1", "8=1", "10=1", "12=0", "14=0", "20=0", "16=1", "18=0"}),
              fHost.GetPackages()[0]->fOptions);
    EXPECT_TRUE(fHost.GetLog().CallsOf("WriteReport").empty());

    const struct {
        const char* fName;
        bool fObjectMissing;
        bool fNoBook;
        const char* fText;
    } cFailures[] = {
        {"no package object", true, false, "Plug-in Error: Create Package command not found"},
        {"no book", false, true, "Plug-in Error: No current book."},
        {"run fails", false, false, "Plug-in Error: Unable to execute Create Package command"},
    };
    for (const auto& test : cFailures) {
        SCOPED_TRACE(test.fName);
        // Each row sets the class and the active book anew, so nothing carries over from the row
        // before.
        fHost.SetClassMissing(kBookPackageBoss, test.fObjectMissing);
        fHost.SetActiveBook(test.fNoBook ? "" : "Catalogue.indb");
        // The run is set to fail in all three rows. The first two still give their own messages,
        // so those conditions are met before the package runs.
        fHost.SetPackageResult(kFailure);
        ExposedBookAction failing;
        EXPECT_FALSE(failing.Package(folder));
        EXPECT_EQ(test.fText, GTestSupport::Utf8Of(failing.GetErrorText()));
    }
}

}  // namespace
