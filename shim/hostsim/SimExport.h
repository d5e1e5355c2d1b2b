// The simulator's export objects: a document's page list and font usage, the
// document utility that saves, the PDF export command with its preferences
// (SimPDFPrefs.h), output file and output pages, the package objects and the
// package report, and the database of page ids. The export command writes a
// real PDF of what the preferences ask for (SimPDFSheet.h); the package run
// makes the package folder with a copy of the document. What they received
// is kept for checks (SimExportRecord).
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include "shim/hostsim/SimHostObjects.h"
#include "shim/hostsim/SimPDFPrefs.h"

struct SimDocumentSpec;

// What one export command (a document's or a book's) received.
struct SimExportRecord {
    std::vector<std::string> PreferenceOps;  // "157", "141=0", "91=9", ..., in call order
    std::string OutputPath;                  // the output file as the plug-in named it
    std::vector<int32_t> Pages;              // page numbers from 1 (a book's: of each document in turn)
    bool Spreads = false;
    std::string DocumentName;
    ErrCode Result = kFailure;
    // A book's export: the book, its documents exported, the all-documents
    // flag, the output file's flag, the export style and the flags as
    // received, and the book that was active while the command ran.
    std::string BookName;
    std::vector<std::string> BookDocuments;
    bool AllDocuments = false;
    bool UseOutputFile = false;
    int32_t ExportStyle = 0;
    int32_t UIFlags = 0;
    std::string ActiveBook;
};

class SimPageList : public SimObject<IPageList> {
public:
    SimPageList(SimHost& inHost, SimDocument& inDocument);
    int32_t GetPageCount() const override;
    void GetNthPageUID(UID* outPage, int32_t inIndex) const override;
    // "1-3,5": numbers from 1 within the page count; anything else fails.
    ErrCode ParsePageRange(const PMString& inRange, UIDList* outPages, int32_t inFlags) const override;
    SimDocument& fDocument;
};

class SimUsedFontList : public SimObject<IUsedFontList> {
public:
    SimUsedFontList(SimHost& inHost, SimDocument& inDocument);
    int32_t GetMissingFontCount() const override;
    PMString GetMissingFontName(int32_t inIndex) const override;
    void BuildFontList() override;
    SimDocument& fDocument;
    bool fBuilt = false;
};

class SimDocumentUtils : public SimObject<IDocumentUtils> {
public:
    explicit SimDocumentUtils(SimHost& inHost) : SimObject(inHost, "DocumentUtils", IID_IDOCUMENTUTILS) {}
    ErrCode SaveDocument(IDocument* inDocument) override;
    IDocFileHandler* QueryDocFileHandler(const UIDRef& inDocument) override;
};

class SimOutputFile : public SimObject<IOutputFile> {
public:
    explicit SimOutputFile(SimHost& inHost) : SimObject(inHost, "OutputFile", IID_IOUTPUTFILE) {}
    void SetOutputFile(const IDFile& inFile) override;
    IDFile fFile;
};

class SimOutputPages : public SimObject<IOutputPages> {
public:
    explicit SimOutputPages(SimHost& inHost) : SimObject(inHost, "OutputPages", IID_IOUTPUTPAGES) {}
    void SetOutputPages(const UIDList& inPages, bool16 inSpreads) override;
    void SetDocumentName(const PMString& inName) override;
    UIDList fPages;
    bool fSpreads = false;
    std::string fDocumentName;
};

class SimPDFExportCommand : public SimObject<ICommand> {
public:
    explicit SimPDFExportCommand(SimHost& inHost);
    ClassID GetCommandClass() const override { return kPDFExportCmdBoss; }
    // Writes the PDF; the result the host was told to give, else 0.
    ErrCode Process(SimDocument* inDocument, ErrCode inForcedResult, SimExportRecord& outRecord);
    SimPDFExportPrefs fPrefs;
    SimOutputFile fOutputFile;
    SimOutputPages fOutputPages;
};

class SimPackage : public SimObject<IPackageData> {
public:
    SimPackage(SimHost& inHost, PMIID inInterface);
    void SetTarget(IPMUnknown* inDocumentOrBook) override;
    void SetOption(int32_t inOperation, bool16 inOn) override;
    void SetPackageFolder(const IDFile& inFolder) override;
    ErrCode Run() override;
    std::vector<std::string> fOptions;  // "6=1", ... in call order
    IDFile fFolder;
    std::string fTargetName;
    ErrCode fForcedResult = kSuccess;
    bool fRan = false;
};

class SimPackageReport : public SimObject<IPackageReport> {
public:
    explicit SimPackageReport(SimHost& inHost) : SimObject(inHost, "PackageReport", IID_IPACKAGEREPORT) {}
    int32_t WriteReport(IPMUnknown* inPackage, int32_t inReserved1, int32_t inReserved2) override;
    int32_t fResult = 1;
};

class SimDataBase : public SimObject<IDataBase> {
public:
    explicit SimDataBase(SimHost& inHost) : SimObject(inHost, "DataBase", 0) {}
    IPMUnknown* Instantiate(UID inUID, PMIID inInterface) const override;
};

// Files and folders at the plug-in's (Windows) paths, through the Windows
// layer.
bool SimWriteFile(const PMString& inPath, const QByteArray& inBytes);
bool SimReadFile(const PMString& inPath, QByteArray& outBytes);
bool SimCreateFolder(const PMString& inPath);
bool SimIsFile(const PMString& inPath);
// Whether the path lies in the user's temporary folder and names nothing
// there: other programs empty that folder while the host runs, so what was
// made there may be gone when it is named.
bool SimIsGoneFromTemporaryFolder(const PMString& inPath);
