/*
 * Plays the host's part in an export: it answers for a document's pages and missing fonts, writes
 * the PDF and builds the package folder. For a PDF, a range text becomes page ids, the command's
 * parts hold the ids and the output file, and Process turns the ids back into page numbers for
 * SimWritePDF. For a package, target, options and folder come before Run, and WriteReport comes
 * after it because it takes only a package that ran. Broken calling rules go to Breach, while
 * ordinary failures come back as kFailure, false or 0.
 */
#include "shim/hostsim/SimExport.h"
#include "shim/hostsim/SimWorkTime.h"


#include <algorithm>
#include <sstream>

#include <windows.h>

#include "shim/Win32ShimFaults.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimPDFSheet.h"

namespace {

// Puts one backslash between the two, so the folder comes without a closing one: "C:\Out" and
// "Links" give "C:\Out\Links".
PMString Child(const PMString& inFolder, const std::string& inName)
{
    return PMString(inFolder.Units() + u"\\" + PMStringUTF16(inName));
}

}  // namespace

// The host's own file work: a test that makes the plug-in's calls of the
// Windows layer fail leaves these alone.

bool SimWriteFile(const PMString& inPath, const QByteArray& inBytes)
{
    // Lives until the function returns, so the open, the write and the close all fall within its
    // scope.
    const Win32Shim::UncountedCalls hostsOwn;
    // CREATE_ALWAYS empties a file that is already there, so a repeated export to the same path
    // replaces the earlier one.
    HANDLE file = CreateFileW(inPath.Units().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL done = WriteFile(file, inBytes.constData(), static_cast<DWORD>(inBytes.size()), &written, nullptr);
    CloseHandle(file);
    // WriteFile can succeed with fewer bytes than asked for, so the count is compared too.
    return done && written == static_cast<DWORD>(inBytes.size());
}

bool SimReadFile(const PMString& inPath, QByteArray& outBytes)
{
    const Win32Shim::UncountedCalls hostsOwn;
    HANDLE file = CreateFileW(inPath.Units().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Cleared only once the file is open: when opening fails, the caller's bytes stay as they
    // were, but a read that fails midway leaves the part read so far.
    outBytes.clear();
    char buffer[4096];
    DWORD read = 0;
    bool done = true;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop with done true; a
    // read error ends it with done false. A file of 5000 bytes takes three reads: 4096, 904 and 0.
    while ((done = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0)
        outBytes.append(buffer, static_cast<int>(read));
    CloseHandle(file);
    return done;
}

bool SimCreateFolder(const PMString& inPath)
{
    const Win32Shim::UncountedCalls hostsOwn;
    // Makes the last folder of the path only, so parents must exist already. A name that is
    // already taken counts as success, which lets a package run again into the same folder.
    return CreateDirectoryW(inPath.Units().c_str(), nullptr)
           || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool SimIsFile(const PMString& inPath)
{
    const Win32Shim::UncountedCalls hostsOwn;
    const DWORD attributes = GetFileAttributesW(inPath.Units().c_str());
    // The invalid value has all bits set, the directory bit among them, and is tested first to
    // tell a missing path from a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SimIsGoneFromTemporaryFolder(const PMString& inPath)
{
    const Win32Shim::UncountedCalls hostsOwn;
    WCHAR temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);  // ends with a backslash
    // The buffer has MAX_PATH + 1 units, so a longer result is the size Windows would have needed,
    // and the buffer then holds no path to compare.
    if (length == 0 || length > MAX_PATH)
        return false;
    // The full path resolves relative parts and "..", so a path that only begins with the
    // temporary folder but climbs out of it does not match. 32768 units hold the longest path
    // Windows takes, with its closing null.
    std::u16string full(32768, u'\0');
    const DWORD fullLength =
        GetFullPathNameW(inPath.Units().c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (fullLength == 0 || fullLength >= full.size())
        return false;
    full.resize(fullLength);
    // The path must be longer than the folder, so the temporary folder itself never counts as
    // gone. The check also keeps the substr below at exactly length units.
    if (full.size() <= length)
        return false;
    // File names match whatever the case of their letters.
    std::u16string start = full.substr(0, length);
    // The closing backslash is part of the comparison: with "C:\Temp\" (8 units), "c:\temp\a.pdf"
    // matches and "C:\Temper\a.pdf" does not.
    std::u16string folder(temporary, length);
    CharUpperBuffW(&start[0], length);
    CharUpperBuffW(&folder[0], length);
    if (start != folder || GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // Read straight after GetFileAttributesW, before another call can replace it. Only the two
    // "not found" errors mean gone; a path that exists but may not be read, for example, gives
    // another error and false.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// ---- Documents --------------------------------------------------------------------------

SimPageList::SimPageList(SimHost& inHost, SimDocument& inDocument)
    : SimObject(inHost, "PageList " + inDocument.fDocumentName, IID_IPAGELIST), fDocument(inDocument)
{
}

int32_t SimPageList::GetPageCount() const
{
    Log(3, "GetPageCount");
    return static_cast<int32_t>(fDocument.fPages.size());
}

void SimPageList::GetNthPageUID(UID* outPage, int32_t inIndex) const
{
    Log(4, "GetNthPageUID", std::to_string(inIndex));
    // The index counts from 0 and PageUID from 1, hence the + 1 below. A refused call leaves
    // *outPage untouched. The bound comes from GetPageCount, which makes a Log call of its own.
    if (!outPage || inIndex < 0 || inIndex >= GetPageCount()) {
        Breach("GetNthPageUID: no page " + std::to_string(inIndex));
        return;
    }
    *outPage = fDocument.PageUID(inIndex + 1);
}

// Reads the whole text into page numbers first and appends ids only at the end, so a failure at
// any part leaves outPages as it was. With 5 pages, "1-3,5" gives 1, 2, 3, 5, while "4-6" fails.
// Order and repeats are kept: "3,1-3" gives 3, 1, 2, 3.
ErrCode SimPageList::ParsePageRange(const PMString& inRange, UIDList* outPages, int32_t inFlags) const
{
    const std::string text = inRange.GetUTF8String();
    Log(12, "ParsePageRange", "\"" + text + "\", " + std::to_string(inFlags));
    if (!outPages) {
        Breach("ParsePageRange: null list");
        return kFailure;
    }
    // Flags other than 0 ask for section-relative or absolute page names,
    // which the plug-in's ranges are not.
    if (inFlags != 0)
        Breach("ParsePageRange: flags " + std::to_string(inFlags) + ", not 0");
    if (outPages->GetDataBase() != &fHost.GetDataBaseObject())
        Breach("ParsePageRange: a list over another database");
    const int32_t count = static_cast<int32_t>(fDocument.fPages.size());
    std::vector<int32_t> pages;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
        const size_t dash = part.find('-');
        int32_t first = 0, last = 0;
        try {
            size_t used = 0;
            // Without a dash, substr takes the whole part. stoi stops at the first character that
            // is no digit, so used is compared with the length: "2x" converts to 2 with used 1 of
            // 2, and fails.
            first = std::stoi(part.substr(0, dash), &used);
            if (used != part.substr(0, dash).size())
                return kFailure;
            last = first;
            if (dash != std::string::npos) {
                const std::string tail = part.substr(dash + 1);
                last = std::stoi(tail, &used);
                if (used != tail.size())
                    return kFailure;
            }
        } catch (const std::exception&) {
            // stoi throws on a part with no number, as in "1,,2" or "-3", and on a number too
            // large for int; both are plain failures of the range, not breaches.
            return kFailure;
        }
        // Refuses page 0, a backward range such as "5-3" and pages past the end; it also bounds
        // the loop below by the page count.
        if (first < 1 || last < first || last > count)
            return kFailure;
        for (int32_t page = first; page <= last; ++page)
            pages.push_back(page);
    }
    // An empty text yields no parts at all, so the loop above never gets to refuse it.
    if (pages.empty())
        return kFailure;
    for (int32_t page : pages)
        outPages->Append(fDocument.PageUID(page));
    return kSuccess;
}

SimUsedFontList::SimUsedFontList(SimHost& inHost, SimDocument& inDocument)
    : SimObject(inHost, "UsedFontList " + inDocument.fDocumentName, IID_IUSEDFONTLIST), fDocument(inDocument)
{
}

int32_t SimUsedFontList::GetMissingFontCount() const
{
    Log(3, "GetMissingFontCount");
    // A count asked for too early is reported but still answered, since the names come from the
    // document and not from BuildFontList.
    if (!fBuilt)
        Breach("GetMissingFontCount before BuildFontList");
    return static_cast<int32_t>(fDocument.fMissingFonts.size());
}

PMString SimUsedFontList::GetMissingFontName(int32_t inIndex) const
{
    Log(4, "GetMissingFontName", std::to_string(inIndex));
    if (inIndex < 0 || inIndex >= static_cast<int32_t>(fDocument.fMissingFonts.size())) {
        Breach("GetMissingFontName: no font " + std::to_string(inIndex));
        return PMString();
    }
    return PMString(PMStringUTF16(fDocument.fMissingFonts[static_cast<size_t>(inIndex)]));
}

void SimUsedFontList::BuildFontList()
{
    Log(17, "BuildFontList");
    // The flag is all that building changes; GetMissingFontCount checks it.
    fBuilt = true;
}

ErrCode SimDocumentUtils::SaveDocument(IDocument* inDocument)
{
    Log(5, "SaveDocument");
    // The cast gives null both for a null argument and for a document of another class, so one
    // test covers the two.
    SimDocument* document = dynamic_cast<SimDocument*>(inDocument);
    if (!document) {
        Breach("SaveDocument: not a document of this host");
        return kFailure;
    }
    // A failed save leaves fSaved as it was.
    if (document->fSaveFails)
        return kFailure;
    document->fSaved = true;
    return kSuccess;
}

IDocFileHandler* SimDocumentUtils::QueryDocFileHandler(const UIDRef& inDocument)
{
    Log(13, "QueryDocFileHandler", std::to_string(inDocument.GetUID()));
    return fHost.QueryDocFileHandler();
}

void SimOutputFile::SetOutputFile(const IDFile& inFile)
{
    Log(3, "SetOutputFile", inFile.GetPath().GetUTF8String());
    fFile = inFile;
}

void SimOutputPages::SetOutputPages(const UIDList& inPages, bool16 inSpreads)
{
    Log(10, "SetOutputPages", std::to_string(inPages.Length()));
    fPages = inPages;
    // Any nonzero bool16 counts as true.
    fSpreads = inSpreads != 0;
}

void SimOutputPages::SetDocumentName(const PMString& inName)
{
    Log(27, "SetDocumentName", inName.GetUTF8String());
    fDocumentName = inName.GetUTF8String();
}

// ---- The PDF export command --------------------------------------------------------------

SimPDFExportCommand::SimPDFExportCommand(SimHost& inHost)
    : SimObject(inHost, "PDFExportCommand", 0), fPrefs(inHost), fOutputFile(inHost), fOutputPages(inHost)
{
    // The three parts are members of the command and live exactly as long as it does, so pointers
    // got through these interfaces must not be used after the command is gone.
    SetSibling(IID_IPDFEXPORTPREFS, &fPrefs);
    SetSibling(IID_IOUTPUTFILE, &fOutputFile);
    SetSibling(IID_IOUTPUTPAGES, &fOutputPages);
}

// Fills the record before anything can fail, so checks can see what was asked for even when no PDF
// is written. Pages are appended, so the caller passes a fresh record.
ErrCode SimPDFExportCommand::Process(SimDocument* inDocument, ErrCode inForcedResult, SimExportRecord& outRecord)
{
    outRecord.PreferenceOps = fPrefs.fOps;
    outRecord.OutputPath = fOutputFile.fFile.GetPath().GetUTF8String();
    outRecord.Spreads = fOutputPages.fSpreads;
    outRecord.DocumentName = fOutputPages.fDocumentName;
    // The early returns below rely on this value and do not set Result themselves.
    outRecord.Result = kFailure;
    if (inForcedResult != kSuccess || !inDocument || outRecord.OutputPath.empty()) {
        // A forced result wins over a missing document or output path, and no file is written in
        // either case.
        outRecord.Result = inForcedResult != kSuccess ? inForcedResult : kFailure;
        return outRecord.Result;
    }
    for (int32_t i = 0; i < fOutputPages.fPages.Length(); ++i) {
        // Page numbers start at 1, so 0 stands for an id that is no page of this document. The
        // pages found before it stay in the record.
        const int32_t number = inDocument->PageNumberOf(fOutputPages.fPages[i]);
        if (number == 0)
            return kFailure;
        outRecord.Pages.push_back(number);
    }
    if (outRecord.Pages.empty())
        return kFailure;

    std::vector<SimPDFPage> pages;
    for (int32_t number : outRecord.Pages)
        pages.push_back(SimPDFPage{inDocument, number});
    outRecord.Result =
        SimWritePDF(pages, fPrefs.fSettings, fOutputPages.fSpreads, outRecord.DocumentName, fOutputFile.fFile.GetPath());
    return outRecord.Result;
}

// ---- Packages ----------------------------------------------------------------------------

SimPackage::SimPackage(SimHost& inHost, PMIID inInterface)
    : SimObject(inHost, inInterface == IID_IBOOKPACKAGEDATA ? "BookPackage" : "DocumentPackage", inInterface)
{
}

// Keeps only the name, which Run uses as the file name of the copy. A refused target leaves the
// earlier name in place.
void SimPackage::SetTarget(IPMUnknown* inDocumentOrBook)
{
    Log(3, "SetTarget");
    if (SimDocument* document = dynamic_cast<SimDocument*>(inDocumentOrBook))
        fTargetName = document->fDocumentName;
    else if (SimBook* book = dynamic_cast<SimBook*>(inDocumentOrBook))
        fTargetName = book->fBookName;
    else
        Breach("SetTarget: neither a document nor a book of this host");
}

void SimPackage::SetOption(int32_t inOperation, bool16 inOn)
{
    Log(inOperation, "SetOption", std::to_string(inOn));
    const std::string option = std::to_string(inOperation);
    // Stored before the checks, so fOptions also shows the refused calls.
    fOptions.push_back(option + "=" + std::to_string(inOn));
    // The options are the even operations 6 to 20, each set once before the run.
    if (inOperation < 6 || inOperation > 20 || inOperation % 2 != 0)
        Breach("SetOption: operation " + option + " is no package option");
    // Stops before the last entry, which is the one just added. The "=" belongs to the comparison
    // so that a number does not match a longer one: "2=" differs from the start of "20=1".
    for (size_t i = 0; i + 1 < fOptions.size(); ++i)
        if (fOptions[i].compare(0, option.size() + 1, option + "=") == 0)
            Breach("SetOption: option " + option + " set twice");
    if (fRan)
        Breach("SetOption: option " + option + " after the package ran");
}

void SimPackage::SetPackageFolder(const IDFile& inFolder)
{
    Log(22, "SetPackageFolder", inFolder.GetPath().GetUTF8String());
    fFolder = inFolder;
}

ErrCode SimPackage::Run()
{
    const SimWorkTime::Scope work;
    Log(23, "Run");
    // Set before the outcome is known: a failed run also counts as run, so WriteReport accepts it
    // and later options are breaches.
    fRan = true;
    if (fForcedResult != kSuccess)
        return fForcedResult;
    if (fTargetName.empty())
        return kFailure;
    // The package: the folder, a copy of the document, its fonts and links.
    const PMString& folder = fFolder.GetPath();
    // The package folder comes first because SimCreateFolder makes no parents.
    if (!SimCreateFolder(folder) || !SimCreateFolder(Child(folder, "Document fonts"))
        || !SimCreateFolder(Child(folder, "Links")))
        return kFailure;
    return SimWriteFile(Child(folder, fTargetName), QByteArray("simulated document ") +
                                                        QByteArray::fromStdString(fTargetName) + "\n")
               ? kSuccess
               : kFailure;
}

// Returns fResult, but writes the report file only when that is 1; a failed write turns the answer
// into 0. The file goes into the folder that Run made.
int32_t SimPackageReport::WriteReport(IPMUnknown* inPackage, int32_t inReserved1, int32_t inReserved2)
{
    const SimWorkTime::Scope work;
    Log(4, "WriteReport", std::to_string(inReserved1) + ", " + std::to_string(inReserved2));
    SimPackage* package = dynamic_cast<SimPackage*>(inPackage);
    if (!package || !package->fRan) {
        Breach("WriteReport: not a package that ran");
        return 0;
    }
    // Wrong reserved values are reported, yet the report is still written.
    if (inReserved1 != 0 || inReserved2 != 0)
        Breach("WriteReport: reserved values " + std::to_string(inReserved1) + ", " + std::to_string(inReserved2) +
               ", not 0, 0");
    if (fResult == 1 && !SimWriteFile(Child(package->fFolder.GetPath(), "Instructions.txt"), "Package report\n"))
        return 0;
    return fResult;
}

IPMUnknown* SimDataBase::Instantiate(UID inUID, PMIID inInterface) const
{
    Log(3, "Instantiate", std::to_string(inUID) + ", " + std::to_string(inInterface));
    return fHost.Instantiate(inUID, inInterface);
}
