/*
 * Finds the host's active book through the session's book manager and drives the book export
 * command. ExportBookToPDF fills the command's data from a BookOutputInfo and keeps that record
 * alive until the command has run. The record may change the host's active book, which is shared
 * state, so its lifetime decides when the earlier book comes back.
 */
#include "plugin/GIDDQPBookSupport.h"

#include "plugin/GDKTExportStrings.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

using namespace GDKTExportStrings;

namespace {

// Callers put the result straight into an InterfacePtr, which releases the reference.
IBookManager* QueryBookManager()
{
    ISession* session = GetExecutionContextSession();
    return session ? static_cast<IBookManager*>(session->QueryInterface(IID_IBOOKMANAGER)) : nullptr;
}

}  // namespace

IBook* GetActiveBook(int32_t& outErrorID)
{
    outErrorID = 0;
    InterfacePtr<IBookManager> manager(QueryBookManager());
    if (!manager || manager->GetBookCount() < 1) {
        outErrorID = cInvalidBook;
        return nullptr;
    }
    IBook* book = manager->GetCurrentActiveBook();
    if (!book)
        outErrorID = cNoCurrentBook;
    return book;
}

BookOutputInfo::BookOutputInfo(const IDFile* inBookFile)
    : fDocuments(nullptr), fDocumentCount(0), fOutputCount(0), fBookOfFile(nullptr), fPreviousActiveBook(nullptr)
{
    InterfacePtr<IBookManager> manager(QueryBookManager());
    InterfacePtr<IBookUtils> utils(static_cast<IBookUtils*>(UtilsBoss::QueryUtils(IID_IBOOKUTILS)));
    if (!utils)
        return;
    IBook* book = inBookFile ? utils->GetBookOfFile(*inBookFile) : utils->GetActiveBook();
    if (!book)
        return;
    IDFile bookFile;
    utils->GetBookFile(&bookFile, inBookFile);
    // The book is switched before the output documents are asked for. The previous book is
    // recorded even when no switch is needed, so the destructor then sets the same book again.
    if (manager) {
        fPreviousActiveBook = manager->GetCurrentActiveBook();
        fBookOfFile = manager->FindBook(bookFile);
        if (fBookOfFile && fBookOfFile != fPreviousActiveBook)
            manager->SetActiveBook(fBookOfFile);
    }
    // The host call also wants a file vector; its contents are dropped and just the UID list is
    // kept.
    std::vector<IDFile> scratch;
    fOutputCount = utils->GetOutputDocuments(&scratch, &fDocuments, book);
    fDocumentCount = utils->GetDocumentCount(book);
}

BookOutputInfo::~BookOutputInfo()
{
    if (fPreviousActiveBook) {
        InterfacePtr<IBookManager> manager(QueryBookManager());
        if (manager)
            manager->SetActiveBook(fPreviousActiveBook);
    }
    delete fDocuments;
}

ErrCode ExportBookToPDF(const IDFile& inBookFile, const IDFile& inPDFFile, int32_t& outErrorID)
{
    outErrorID = 0;
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kBookExportCmdBoss));
    InterfacePtr<IBookExportData> data(command.get(), IID_IBOOKEXPORTDATA);
    if (!data) {
        outErrorID = cExportCommandNotFound;
        return kFailure;
    }
    ErrCode result = kFailure;
    {
        // The book of the file stays active while the command runs.
        BookOutputInfo output(nullptr);
        // The list belongs to the record, so the block must enclose ProcessCommand. Of 5
        // documents, 0 or 5 chosen gives kTrue, 2 chosen gives kFalse.
        data->SetBook(inBookFile, output.GetDocuments(), output.IsAllDocuments() ? kTrue : kFalse);
        data->SetOutputFile(inPDFFile, FileUtils::SysFileToPMString(inPDFFile).IsEmpty() ? kFalse : kTrue);
        // The host's own values for a book's PDF export, passed as they stand.
        const int32_t exportStyle = 9640;
        data->SetExportStyle(&exportStyle);
        data->SetUIFlags(255);
        result = CmdUtils::ProcessCommand(command.get());
    }
    if (result != kSuccess)
        outErrorID = cExportCommandFailed;
    return result;
}
