// The host's active book and its PDF export command.
//
// BookOutputInfo is what the book export command needs: the book's
// documents chosen for output (the host's book utility fills the list), the
// document and output counts, and the book of the file made the active book
// for the record's life; its destructor makes the book that was active
// before active again.
#pragma once

#include <cstdint>

#include "shim/host/HostInterfaces.h"

// The execution context's active book (borrowed), or null with the error id
// 30060022 (no book manager, no open book) or 30060023 (no active book).
IBook* GetActiveBook(int32_t& outErrorID);

class BookOutputInfo {
public:
    // The book of the file, or the book utility's active book without one.
    explicit BookOutputInfo(const IDFile* inBookFile);
    ~BookOutputInfo();
    BookOutputInfo(const BookOutputInfo&) = delete;
    BookOutputInfo& operator=(const BookOutputInfo&) = delete;

    // The documents chosen for output; null when the host gave no list.
    const UIDList* GetDocuments() const { return fDocuments; }
    int32_t GetDocumentCount() const { return fDocumentCount; }
    // 0 when none is chosen: then every document goes out.
    int32_t GetOutputCount() const { return fOutputCount; }
    // Every document goes out: none chosen, or all of them.
    bool IsAllDocuments() const { return fOutputCount == 0 || fOutputCount == fDocumentCount; }

private:
    UIDList* fDocuments;  // owned; allocated by the host's book utility
    int32_t fDocumentCount;
    int32_t fOutputCount;
    IBook* fBookOfFile;          // borrowed
    IBook* fPreviousActiveBook;  // borrowed
};

// Exports the book of the file to the PDF file through the book export
// command: 0 on success, else the host's result with outErrorID 30060006
// when the command or its data cannot be had and 30060007 when processing it
// fails.
ErrCode ExportBookToPDF(const IDFile& inBookFile, const IDFile& inPDFFile, int32_t& outErrorID);
