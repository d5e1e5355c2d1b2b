/*
 * Exports or packages the active book, with the shared steps (settings, output names, package run)
 * taken from the save-as action's functions. The PDF path runs in a fixed order: font check, save,
 * preferences command, path reservation, book export. Each document is held open by a scope object
 * during its font check. One error variable travels from the book lookup through the font check to
 * the preferences command, so an early problem can still be reported later.
 */
#include "plugin/GIDDQPExportBookAction.h"

#include "core/ScopeGuard.h"
#include "plugin/GDKTExportStrings.h"
#include "plugin/GIDDQPBookSupport.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

using namespace GDKTExportStrings;

namespace {

// A book's document opened through the host for the length of a scope and
// closed at its end, on every way out.
class BookDocumentScope {
public:
    // Only a kSuccess from the host sets fOpen, and the destructor closes nothing without it, so a
    // failed open is not followed by a close.
    explicit BookDocumentScope(const IDFile& inFile) : fOpen(false)
    {
        InterfacePtr<IOpenDocumentUtils> opener(
            static_cast<IOpenDocumentUtils*>(UtilsBoss::QueryUtils(IID_IOPENDOCUMENTUTILS)));
        fOpen = opener && opener->OpenDocument(&fDocument, inFile, 0, 0, 0, 0, 0) == kSuccess;
    }
    ~BookDocumentScope()
    {
        if (!fOpen)
            return;
        InterfacePtr<IDocumentUtils> utils(static_cast<IDocumentUtils*>(UtilsBoss::QueryUtils(IID_IDOCUMENTUTILS)));
        InterfacePtr<IDocFileHandler> handler(utils ? utils->QueryDocFileHandler(fDocument) : nullptr);
        if (handler)
            handler->Close(fDocument, 0, kTrue, kTrue);
    }
    BookDocumentScope(const BookDocumentScope&) = delete;
    BookDocumentScope& operator=(const BookDocumentScope&) = delete;

    // QueryDocument reads fDocument, so callers test this first.
    bool IsOpen() const { return fOpen; }
    // The document's interface, with a reference; null when it has none.
    IDocument* QueryDocument() const
    {
        IDataBase* database = fDocument.GetDataBase();
        return database ? static_cast<IDocument*>(database->Instantiate(fDocument.GetUID(), IID_IDOCUMENT)) : nullptr;
    }

private:
    UIDRef fDocument;
    bool fOpen;
};

// The document file of the book's content.
bool GetContentFile(IBook* inBook, UID inContent, IDFile& outFile)
{
    IDataBase* database = GetDataBase(inBook);
    InterfacePtr<IBookContent> content(
        database ? static_cast<IBookContent*>(database->Instantiate(inContent, IID_IBOOKCONTENT)) : nullptr);
    if (!content)
        return false;
    // True means the content interface was found; whether the file exists shows only when it is
    // opened.
    content->GetContentFile(&outFile);
    return true;
}

}  // namespace

// The caller must pass ioErrorID as 0, otherwise the loop never starts and the result is 0. The
// total adds up per document, so a font missing from two documents counts twice.
int32_t CheckBookDocumentFonts(IBook* inBook, int32_t& ioErrorID, GString& outDetail)
{
    outDetail = GString();
    int32_t total = 0;
    InterfacePtr<IBookContentMgr> contents(inBook, IID_IBOOKCONTENTMGR);
    const int32_t count = contents ? contents->GetContentCount() : 0;
    for (int32_t position = 0; position < count && ioErrorID == 0; ++position) {
        UID content = kInvalidUID;
        contents->GetNthContent(&content, position);
        // An invalid content is skipped without an error, while a content whose file cannot be had
        // ends the check.
        if (content == kInvalidUID)
            continue;
        IDFile file;
        if (!GetContentFile(inBook, content, file)) {
            ioErrorID = cOpenFailed;
            break;
        }
        // Declared first, so the document's interface is released before the
        // document closes, also when it has none.
        BookDocumentScope opened(file);
        if (!opened.IsOpen()) {
            ioErrorID = cOpenFailed;
            break;
        }
        InterfacePtr<IDocument> document(opened.QueryDocument());
        if (!document) {
            ioErrorID = cInvalidDocument;
            break;
        }
        int32_t fontError = 0;  // its own error id is not reported here
        GString fonts;
        const int32_t missing = CheckDocumentFonts(document.get(), fontError, fonts);
        if (missing > 0) {
            PMString name;
            document->GetName(&name);
            // The list from CheckDocumentFonts starts with its own line break, so one missing font
            // gives "\nA.indd : \n    1. Font\n".
            outDetail += GString("\n");
            outDetail += HostNameToPath(name).GetLeaf();
            outDetail += GString(" : ");
            outDetail += fonts;
            total += missing;
        }
    }
    return total;
}

bool GIDDQPExportBookAction::ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName& inOutputFolder)
{
    int32_t error = 0;
    IBook* book = GetActiveBook(error);
    if (!book)
        return Fail(error);
    // A document that could not be checked leaves its error recorded; the
    // export goes on and reports it only when a later step records none.
    GString detail;
    const int32_t missing = CheckBookDocumentFonts(book, error, detail);
    // Missing fonts are tested before the recorded error: if document 1 lacks two fonts and
    // document 2 cannot be opened, the user is told of the fonts.
    if (missing > 0)
        return Fail(missing == 1 ? cFontMissing : cFontsMissing, detail);
    // The export command is given the book by its file, so pending changes are written to that
    // file first.
    if (book->IsSaveNeeded()) {
        IDFile bookFile;
        book->GetBookFile(&bookFile);
        book->SaveBookTo(bookFile);
    }

    InterfacePtr<ICommand> prefsCommand(CmdUtils::CreateCommand(kPDFExportPrefsCmdBoss));
    InterfacePtr<IPDFExportPrefs> prefs(prefsCommand.get(), IID_IPDFEXPORTPREFS);
    if (!prefs)
        return Fail(cNoExportPrefs);
    int32_t settingsError = 0;
    // This only fills the command's data; the settings reach the host when the command is
    // processed, which must happen before the book export below.
    if (!ApplyPDFExportSettings(ioRequest, prefs.get(), settingsError))
        return Fail(settingsError);
    // An error left by the font check takes precedence here, so a document that could not be
    // opened is named instead of the general command failure.
    if (CmdUtils::ProcessCommand(prefsCommand.get()) != kSuccess)
        return Fail(error != 0 ? error : cExportCommandFailed);

    PMString bookName;
    book->GetBookName(&bookName);
    GPathName pdfPath;
    MakePDFPath(inOutputFolder, HostNameToOutputName(bookName), pdfPath);
    // Given back when the export fails before the host has written it.
    ScopeGuard reservation = MakeGuard(&GiveUpOutputPath, pdfPath, inOutputFolder);
    IDFile bookFile;
    book->GetBookFile(&bookFile);
    IDFile pdfFile;
    GPathNameToIDFile(pdfFile, pdfPath);
    int32_t exportError = 0;
    if (ExportBookToPDF(bookFile, pdfFile, exportError) != kSuccess)
        return Fail(exportError);
    // Must follow the successful export: a guard still armed at the return would give up the path
    // of the finished PDF.
    reservation.Dismiss();
    SetPDFPath(pdfPath);
    return true;
}

bool GIDDQPExportBookAction::Package(const GPathName& inOutputFolder)
{
    InterfacePtr<IPackageData> package(static_cast<IPackageData*>(
        CreateObject(GetObjectModelInstance(), kBookPackageBoss, IID_IBOOKPACKAGEDATA)));
    if (!package)
        return Fail(cPackageCommandNotFound);
    int32_t error = 0;
    IBook* book = GetActiveBook(error);
    if (!book)
        return Fail(error);
    IDFile bookFile;
    book->GetBookFile(&bookFile);
    // The package is named after the book's file, whereas the PDF takes its name from GetBookName.
    const GString baseName = HostNameToOutputName(bookFile.GetFileName());
    // RunPackage answers 0 for success, so the branch is entered only with an error id, which Fail
    // turns into the error text.
    if (const int32_t runError = RunPackage(package.get(), book, baseName, inOutputFolder))
        return Fail(runError);
    return true;
}
