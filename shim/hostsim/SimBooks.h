// The simulator's book side: the entries (contents) of its books, the book
// utility, the utility that opens document files and the file handler that
// closes them, the PDF-preferences command and the book export command with
// its data. Opening and closing are counted per document, so a document the
// plug-in opened and did not close shows in the host's balance; closing a
// document whose interfaces the plug-in still holds is a breach. The book
// export writes one real PDF of the pages of the book's documents with the
// preferences the last processed preferences command made the host's; it
// fails, as the host does, when one of those documents cannot be opened.
#pragma once

#include "shim/hostsim/SimExport.h"

class SimBookContent : public SimObject<IBookContent> {
public:
    SimBookContent(SimHost& inHost, SimBook& inBook, SimDocument& inDocument, UID inUID);
    void GetContentFile(IDFile* outFile) const override;
    SimDocument& fDocument;
    UID fUID;
};

class SimBookUtils : public SimObject<IBookUtils> {
public:
    explicit SimBookUtils(SimHost& inHost) : SimObject(inHost, "BookUtils", IID_IBOOKUTILS) {}
    int32_t GetDocumentCount(IBook* inBook) const override;
    int32_t GetOutputDocuments(std::vector<IDFile>* ioScratch, UIDList** ioDocuments, IBook* inBook) const override;
    void GetBookFile(IDFile* outFile, const IDFile* inFile) const override;
    IBook* GetBookOfFile(const IDFile& inFile) const override;
    IBook* GetActiveBook() const override;

private:
    SimBook* OwnBook(IBook* inBook, const char* inOperation) const;
};

class SimOpenDocumentUtils : public SimObject<IOpenDocumentUtils> {
public:
    explicit SimOpenDocumentUtils(SimHost& inHost) : SimObject(inHost, "OpenDocumentUtils", IID_IOPENDOCUMENTUTILS) {}
    ErrCode OpenDocument(UIDRef* outDocument, const IDFile& inFile, int32_t inUIFlags, int32_t inOpenFlags,
                         int32_t inLockPolicy, int32_t inWindowFlags, int32_t inReserved) override;
};

class SimDocFileHandler : public SimObject<IDocFileHandler> {
public:
    explicit SimDocFileHandler(SimHost& inHost) : SimObject(inHost, "DocFileHandler", 0) {}
    void Close(const UIDRef& inDocument, int32_t inUIFlags, bool16 inAllowCancel, bool16 inSkipSave) override;
};

class SimPDFPrefsCommand : public SimObject<ICommand> {
public:
    explicit SimPDFPrefsCommand(SimHost& inHost);
    ClassID GetCommandClass() const override { return kPDFExportPrefsCmdBoss; }
    SimPDFExportPrefs fPrefs;
};

class SimBookExportData : public SimObject<IBookExportData> {
public:
    explicit SimBookExportData(SimHost& inHost) : SimObject(inHost, "BookExportData", IID_IBOOKEXPORTDATA) {}
    void SetBook(const IDFile& inBookFile, const UIDList* inDocuments, bool16 inAllDocuments) override;
    void SetUIFlags(int32_t inFlags) override;
    void SetOutputFile(const IDFile& inFile, bool16 inUseFile) override;
    void SetExportStyle(const int32_t* inStyle) override;
    IDFile fBookFile;
    std::vector<UID> fDocuments;
    bool fAllDocuments = false;
    IDFile fOutputFile;
    bool fUseOutputFile = false;
    int32_t fExportStyle = 0;
    int32_t fUIFlags = 0;
};

class SimBookExportCommand : public SimObject<ICommand> {
public:
    explicit SimBookExportCommand(SimHost& inHost);
    ClassID GetCommandClass() const override { return kBookExportCmdBoss; }
    // Writes the book's PDF with the preferences; the result the host was
    // told to give, else 0 when the PDF was written. A document of the
    // export that cannot be opened ("open-fails", "invalid") fails it.
    ErrCode Process(const SimPDFExportPrefs& inPrefs, ErrCode inForcedResult, SimExportRecord& outRecord);
    SimBookExportData fData;
};
