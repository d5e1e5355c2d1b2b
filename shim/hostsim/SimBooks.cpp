/*
 * Answers the plug-in's book calls in the host's place, logging them and reporting unexpected
 * arguments as breaches. The utilities look up books and documents in the shared host object, and
 * opening and closing move a count kept on each document. An export starts with the setters
 * filling the command's data; processing the command then resolves the book, gathers the pages of
 * its documents and writes them as one PDF. Setters must run before processing, because the
 * defaults name no output file and so write nothing.
 */
#include "shim/hostsim/SimBooks.h"

#include <algorithm>

#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimPDFSheet.h"

// ---- Book contents and the book utility -----------------------------------------------

SimBookContent::SimBookContent(SimHost& inHost, SimBook& inBook, SimDocument& inDocument, UID inUID)
    : SimObject(inHost, "BookContent " + inBook.fBookName + "/" + inDocument.fDocumentName, IID_IBOOKCONTENT),
      fDocument(inDocument),
      fUID(inUID)
{
}

void SimBookContent::GetContentFile(IDFile* outFile) const
{
    Log(15, "GetContentFile");
    if (!outFile) {
        Breach("GetContentFile: null output pointer");
        return;
    }
    *outFile = fDocument.GetFile();
}

// The dynamic_cast gives null both for a null argument and for a book of another class, so both
// are breaches. Callers must test the result before using it.
SimBook* SimBookUtils::OwnBook(IBook* inBook, const char* inOperation) const
{
    SimBook* book = dynamic_cast<SimBook*>(inBook);
    if (!book)
        Breach(std::string(inOperation) + ": not a book of this host");
    return book;
}

int32_t SimBookUtils::GetDocumentCount(IBook* inBook) const
{
    Log(3, "GetDocumentCount");
    SimBook* book = OwnBook(inBook, "GetDocumentCount");
    return book ? static_cast<int32_t>(book->fDocuments.size()) : 0;
}

// Fills two parallel results: entry i of the scratch vector is the file of the document whose id
// is entry i of the list. The list is allocated here and no pointer to it is kept, so it belongs
// to the caller.
int32_t SimBookUtils::GetOutputDocuments(std::vector<IDFile>* ioScratch, UIDList** ioDocuments, IBook* inBook) const
{
    Log(4, "GetOutputDocuments");
    SimBook* book = OwnBook(inBook, "GetOutputDocuments");
    if (!ioScratch || !ioDocuments) {
        Breach("GetOutputDocuments: null scratch vector or list");
        return 0;
    }
    // The caller's pointer must be null on entry, since storing a new list over an old one would
    // lose the old one.
    if (*ioDocuments) {
        Breach("GetOutputDocuments: the record holds a list already");
        return 0;
    }
    *ioDocuments = new UIDList(&fHost.GetDataBaseObject());
    // A foreign book still leaves the caller with an empty list to delete, and the scratch vector
    // keeps its former contents.
    if (!book)
        return 0;
    ioScratch->clear();
    for (SimDocument* document : book->fOutput) {
        ioScratch->push_back(document->GetFile());
        (*ioDocuments)->Append(document->fUID);
    }
    return static_cast<int32_t>(book->fOutput.size());
}

// A null inFile asks for the panel's book, any other for the book at that path. When there is no
// such book the output becomes an empty file object, so the caller tells the cases apart by the
// empty path.
void SimBookUtils::GetBookFile(IDFile* outFile, const IDFile* inFile) const
{
    Log(5, "GetBookFile", inFile ? HostCallLog::Text(inFile->GetPath()) : std::string("null"));
    if (!outFile) {
        Breach("GetBookFile: null output pointer");
        return;
    }
    const SimBook* book = inFile ? fHost.FindBookByFile(*inFile) : fHost.GetPanelBook();
    *outFile = book ? book->GetFile() : IDFile();
}

IBook* SimBookUtils::GetBookOfFile(const IDFile& inFile) const
{
    Log(6, "GetBookOfFile", HostCallLog::Text(inFile.GetPath()));
    return fHost.FindBookByFile(inFile);
}

IBook* SimBookUtils::GetActiveBook() const
{
    Log(7, "GetActiveBook");
    return fHost.GetPanelBook();
}

// ---- Opening and closing documents ---------------------------------------------------------

ErrCode SimOpenDocumentUtils::OpenDocument(UIDRef* outDocument, const IDFile& inFile, int32_t inUIFlags,
                                           int32_t inOpenFlags, int32_t inLockPolicy, int32_t inWindowFlags,
                                           int32_t inReserved)
{
    Log(4, "OpenDocument",
        HostCallLog::Text(inFile.GetPath()) + ", " + std::to_string(inUIFlags) + ", " + std::to_string(inOpenFlags) +
            ", " + std::to_string(inLockPolicy) + ", " + std::to_string(inWindowFlags) + ", " +
            std::to_string(inReserved));
    if (!outDocument) {
        Breach("OpenDocument: null output pointer");
        return kFailure;
    }
    // Opened quietly (no dialogs), in the default mode, lock policy and window, as one call of the plug-in.
    if (inUIFlags != 0 || inOpenFlags != 0 || inLockPolicy != 0 || inWindowFlags != 0 || inReserved != 0)
        Breach("OpenDocument: flags " + std::to_string(inUIFlags) + ", " + std::to_string(inOpenFlags) + ", " +
               std::to_string(inLockPolicy) + ", " + std::to_string(inWindowFlags) + ", " + std::to_string(inReserved) +
               ", not all 0");
    // On failure neither the count nor the caller's reference changes. fInvalid is not tested
    // here: such a document opens with success, and it is the export command that turns it down.
    SimDocument* document = fHost.FindDocumentByFile(inFile);
    if (!document || document->fOpenFails)
        return kFailure;
    // Each success adds one, so a document opened twice needs two closes to return to its former
    // count.
    ++document->fOpenCount;
    *outDocument = UIDRef(&fHost.GetDataBaseObject(), document->fUID);
    return kSuccess;
}

void SimDocFileHandler::Close(const UIDRef& inDocument, int32_t inUIFlags, bool16 inAllowCancel, bool16 inSkipSave)
{
    Log(12, "Close",
        std::to_string(inDocument.GetUID()) + ", " + std::to_string(inUIFlags) + ", " + std::to_string(inAllowCancel) +
            ", " + std::to_string(inSkipSave));
    // The id alone is not enough: the reference must also name this host's database, as the same
    // number could occur in another one.
    SimDocument* document = fHost.FindDocumentByUID(inDocument.GetUID());
    if (!document || inDocument.GetDataBase() != &fHost.GetDataBaseObject()) {
        Breach("Close: not a document of this host");
        return;
    }
    // Closed quietly, cancel allowed, without saving: the export changed nothing.
    if (inUIFlags != 0 || inAllowCancel != kTrue || inSkipSave != kTrue)
        Breach("Close: flags " + std::to_string(inUIFlags) + ", " + std::to_string(inAllowCancel) + ", " +
               std::to_string(inSkipSave) + ", not 0, 1, 1");
    // Checked before the decrement, so the count cannot fall below zero through surplus closes.
    if (document->fOpenCount <= 0) {
        Breach("Close: " + document->fDocumentName + " is not open");
        return;
    }
    // One reference is the expected state at closing. An interface the plug-in has not released
    // raises the count to 2 and is reported here; the open count is lowered all the same.
    if (document->GetRefCount() != 1)
        Breach("Close: " + document->fDocumentName + " closed while the plug-in holds references to it");
    --document->fOpenCount;
}

// ---- Commands --------------------------------------------------------------------------------

SimPDFPrefsCommand::SimPDFPrefsCommand(SimHost& inHost) : SimObject(inHost, "PDFPrefsCommand", 0), fPrefs(inHost)
{
    // The preferences are a member of the command, so the address given here stays valid as long
    // as the command lives.
    SetSibling(IID_IPDFEXPORTPREFS, &fPrefs);
}

// Copies the ids out of the list, so the caller may delete it after the call. A second call
// replaces the first one's ids, and a null list leaves none, which suits an export of all
// documents.
void SimBookExportData::SetBook(const IDFile& inBookFile, const UIDList* inDocuments, bool16 inAllDocuments)
{
    Log(3, "SetBook",
        HostCallLog::Text(inBookFile.GetPath()) + ", " +
            (inDocuments ? std::to_string(inDocuments->Length()) : std::string("null")) + ", " +
            std::to_string(inAllDocuments));
    fBookFile = inBookFile;
    fDocuments.clear();
    if (inDocuments)
        for (int32_t i = 0; i < inDocuments->Length(); ++i)
            fDocuments.push_back((*inDocuments)[i]);
    fAllDocuments = inAllDocuments != kFalse;
}

void SimBookExportData::SetUIFlags(int32_t inFlags)
{
    Log(9, "SetUIFlags", std::to_string(inFlags));
    if (inFlags != 255)
        Breach("SetUIFlags: " + std::to_string(inFlags) + ", not the book export's 255");
    fUIFlags = inFlags;
}

void SimBookExportData::SetOutputFile(const IDFile& inFile, bool16 inUseFile)
{
    Log(11, "SetOutputFile", HostCallLog::Text(inFile.GetPath()) + ", " + std::to_string(inUseFile));
    // The two sides are equal exactly when flag and path disagree: flag 1 with an empty path gives
    // true == true, flag 0 with a named file gives false == false.
    if ((inUseFile != kFalse) == inFile.GetPath().IsEmpty())
        Breach("SetOutputFile: the flag " + std::to_string(inUseFile) + " does not say whether the file has a name");
    fOutputFile = inFile;
    fUseOutputFile = inUseFile != kFalse;
}

void SimBookExportData::SetExportStyle(const int32_t* inStyle)
{
    Log(13, "SetExportStyle", inStyle ? std::to_string(*inStyle) : std::string("null"));
    if (!inStyle) {
        Breach("SetExportStyle: null pointer");
        return;
    }
    if (*inStyle != 9640)
        Breach("SetExportStyle: " + std::to_string(*inStyle) + ", not the PDF style 9640");
    // The value is copied, so the caller's variable need not outlive the call.
    fExportStyle = *inStyle;
}

SimBookExportCommand::SimBookExportCommand(SimHost& inHost) : SimObject(inHost, "BookExportCommand", 0), fData(inHost)
{
    SetSibling(IID_IBOOKEXPORTDATA, &fData);
}

// Fills the record step by step, so that an export that fails still shows how far it got and with
// which settings. The preferences come from the caller, not from this command's data.
ErrCode SimBookExportCommand::Process(const SimPDFExportPrefs& inPrefs, ErrCode inForcedResult,
                                      SimExportRecord& outRecord)
{
    outRecord.PreferenceOps = inPrefs.fOps;
    outRecord.OutputPath = fData.fOutputFile.GetPath().GetUTF8String();
    outRecord.AllDocuments = fData.fAllDocuments;
    outRecord.UseOutputFile = fData.fUseOutputFile;
    outRecord.ExportStyle = fData.fExportStyle;
    outRecord.UIFlags = fData.fUIFlags;
    // The active book is only recorded; the book to export is found by the file given to SetBook,
    // and the two may differ.
    const SimBook* active = fHost.GetBookManagerObject().fActiveBook;
    outRecord.ActiveBook = active ? active->fBookName : std::string();
    // Set to a failure in advance, so every early return reports one. A forced result of 5 stays
    // 5; a forced 0 becomes kFailure until the PDF has been written.
    outRecord.Result = inForcedResult != kSuccess ? inForcedResult : kFailure;
    const SimBook* book = fHost.FindBookByFile(fData.fBookFile);
    if (!book) {
        Breach("BookExportCommand: no book at " + HostCallLog::Text(fData.fBookFile.GetPath()));
        return outRecord.Result;
    }
    outRecord.BookName = book->fBookName;
    std::vector<SimDocument*> documents;
    if (fData.fAllDocuments) {
        documents = book->fDocuments;
    } else {
        // Here the pages follow the order of the plug-in's list, not the book's. A single id that
        // is unknown or belongs to another book fails the whole export.
        for (UID uid : fData.fDocuments) {
            SimDocument* document = fHost.FindDocumentByUID(uid);
            if (!document || std::find(book->fDocuments.begin(), book->fDocuments.end(), document) ==
                                 book->fDocuments.end()) {
                Breach("BookExportCommand: document " + std::to_string(uid) + " is not of the book");
                return outRecord.Result;
            }
            documents.push_back(document);
        }
    }
    std::vector<SimPDFPage> pages;
    for (SimDocument* document : documents) {
        outRecord.BookDocuments.push_back(document->fDocumentName);
        // Page numbers start at 1 and restart with each document: documents of 2 and 3 pages
        // record 1, 2, 1, 2, 3.
        for (int32_t number = 1; number <= static_cast<int32_t>(document->fPages.size()); ++number) {
            pages.push_back(SimPDFPage{document, number});
            outRecord.Pages.push_back(number);
        }
    }
    // The host opens each document it exports: one whose file does not open,
    // or that is no document once opened, fails the export with the host's
    // error, and nothing is written.
    for (SimDocument* document : documents)
        if (document->fOpenFails || document->fInvalid)
            return outRecord.Result;
    // Tested only after the record is filled, so a forced failure or a missing output file still
    // leaves the documents and pages to inspect.
    if (inForcedResult != kSuccess || !fData.fUseOutputFile)
        return outRecord.Result;
    // The writer's result replaces the failure set above; this is the one path on which the
    // command can succeed.
    outRecord.Result = SimWritePDF(pages, inPrefs.fSettings, inPrefs.fSettings.Spreads, book->fBookName, fData.fOutputFile.GetPath());
    return outRecord.Result;
}
