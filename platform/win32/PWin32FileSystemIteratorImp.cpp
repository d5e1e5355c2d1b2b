// The Windows half of the folder iterator: folder searches, sub-iterators for
// sub-folders and alias targets, and the report and descend rules.
#include "platform/win32/PWin32FileSystemIteratorImp.h"

#include <string>

#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace PWin32FileSystemIteratorLocal {

const int32_t cReportFiles = 1;
const int32_t cReportFolders = 2;
const int32_t cReportAliases = 4;
const int32_t cReportHidden = 8;
const int32_t cDescendFolders = 2;
const int32_t cDescendAliases = 4;
const int32_t cDescendHidden = 8;

// Every entry of a folder.
const char16_t cAllEntries[] = u"*.*";

std::u16string FoundName(const WIN32_FIND_DATAW& inData)
{
    size_t length = 0;
    while (length < MAX_PATH && inData.cFileName[length] != 0)
        ++length;
    return std::u16string(inData.cFileName, length);
}

bool IsDots(const std::u16string& inName)
{
    return inName == u"." || inName == u"..";
}

bool Has(int32_t inWord, int32_t inBit)
{
    return (inWord & inBit) != 0;
}

}  // namespace PWin32FileSystemIteratorLocal

// An iterator that walks nothing (the end iterator, a static object of the
// library) takes no memory: its search data come when a walk begins.
PWin32FileSystemIteratorImp::PWin32FileSystemIteratorImp()
    : fSearchState(cSearchFinished), fReportWord(0), fDescendWord(0), fSearchSelf(false), fParent(nullptr)
{
}

PWin32FileSystemIteratorImp::~PWin32FileSystemIteratorImp()
{
    CloseSearch();
}

bool PWin32FileSystemIteratorImp::BeginIterate(const GPathName& inFolder, int32_t inReportWord,
                                               int32_t inDescendWord)
{
    GPathName folder = inFolder;
    if (GFileSystem::IsAlias(inFolder))
        GFileSystem::GetAliasTarget(inFolder, folder);
    fFolder = folder;
    fSearchSelf = false;
    PrepareIterate(inReportWord, inDescendWord);
    return true;
}

void PWin32FileSystemIteratorImp::BeginSubIterate(const GPathName& inFolder, int32_t inReportWord,
                                                  int32_t inDescendWord)
{
    fFolder = inFolder;
    PrepareIterate(inReportWord, inDescendWord);
}

void PWin32FileSystemIteratorImp::PrepareIterate(int32_t inReportWord, int32_t inDescendWord)
{
    CloseSearch();
    if (!fFindData.Get())
        fFindData.Reset(new WIN32_FIND_DATAW());
    fReportWord = inReportWord;
    fDescendWord = inDescendWord;
    fSearchState = cSearchNotStarted;
}

void PWin32FileSystemIteratorImp::EndIterate()
{
    fSearchState = cSearchFinished;
}

void PWin32FileSystemIteratorImp::CloseSearch()
{
    fFindHandle.Close();
}

bool PWin32FileSystemIteratorImp::GetNextFileOrFolder(GPathName& outPath)
{
    for (;;) {
        bool found = false;
        switch (fSearchState) {
        case cSearchNotStarted:
            found = GetFirstObject(outPath);
            fSearchState = cSearchingFolder;
            break;
        case cSearchingFolder:
            found = GetNextObject(outPath);
            break;
        case cWalkingSubFolder:
        case cWalkingAliasTarget:
            if (fSubIterator.Get() && fSubIterator->GetNextFileOrFolder(outPath))
                return true;
            outPath.Clear();
            if (fSubIterator.Get())
                fSubIterator->EndIterate();
            fSearchState = cSearchingFolder;
            continue;
        default:
            return false;
        }
        if (!found) {
            fSearchState = cSearchFinished;
            return false;
        }
        const bool reported = (fFindData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CheckFoundFolder(outPath)
                                                                                        : CheckFoundFileOrLink(outPath);
        if (reported)
            return true;
    }
}

void PWin32FileSystemIteratorImp::MakeFoundPath(GPathName& outPath) const
{
    namespace L = PWin32FileSystemIteratorLocal;
    outPath = fFolder;
    const std::u16string name = L::FoundName(*fFindData);
    if (!fSearchSelf && name != u".")
        outPath /= GPathName(PWin32PathNameText::MakeUnicodeString(name));
}

bool PWin32FileSystemIteratorImp::GetFirstObject(GPathName& outPath)
{
    namespace L = PWin32FileSystemIteratorLocal;
    CloseSearch();
    const GPathName pattern =
        fSearchSelf ? fFolder : fFolder / GPathName(PWin32PathNameText::MakeUnicodeString(L::cAllEntries));
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(pattern);
    if (PWin32FileSystemCalls::SearchesUseLargeFetch())
        fFindHandle.Reset(FindFirstFileExW(api.c_str(), FindExInfoStandard, fFindData.Get(), FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
    else
        fFindHandle.Reset(FindFirstFileW(api.c_str(), fFindData.Get()));
    if (!fFindHandle.IsValid()) {
        // A folder that is missing, unreadable or empty ends the walk
        // without an error; memory running out does not.
        CheckForErrors(0);
        outPath.Clear();
        return false;
    }
    MakeFoundPath(outPath);
    return true;
}

bool PWin32FileSystemIteratorImp::GetNextObject(GPathName& outPath)
{
    if (!fFindHandle.IsValid())
        return false;
    if (!FindNextFileW(fFindHandle.Get(), fFindData.Get())) {
        CheckForErrors(0);  // the search stays: the entry that failed comes next
        CloseSearch();
        outPath.Clear();
        return false;
    }
    MakeFoundPath(outPath);
    return true;
}

bool PWin32FileSystemIteratorImp::CheckFoundFolder(const GPathName& inPath)
{
    namespace L = PWin32FileSystemIteratorLocal;
    const bool hidden = (fFindData->dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    if (L::IsDots(L::FoundName(*fFindData)))
        return false;
    if (L::Has(fDescendWord, L::cDescendFolders) && (!hidden || L::Has(fDescendWord, L::cDescendHidden))) {
        NewSubIterator().BeginSubIterate(inPath, fReportWord, fDescendWord);
        fSearchState = cWalkingSubFolder;
    }
    return L::Has(fReportWord, L::cReportFolders) && (!hidden || L::Has(fReportWord, L::cReportHidden));
}

bool PWin32FileSystemIteratorImp::CheckFoundFileOrLink(const GPathName& inPath)
{
    namespace L = PWin32FileSystemIteratorLocal;
    const bool hidden = (fFindData->dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    const bool alias =
        PWin32FileSystemImp::IsAliasWithAttributes(inPath, static_cast<int32_t>(fFindData->dwFileAttributes));
    if (alias && L::Has(fDescendWord, L::cDescendAliases) && (!hidden || L::Has(fDescendWord, L::cDescendHidden))) {
        GPathName target;
        GFileSystem::GetAliasTarget(inPath, target);
        if (!target.IsEmpty() && !IsInWalk(target)) {
            PWin32FileSystemIteratorImp& sub = NewSubIterator();
            sub.fSearchSelf = true;
            sub.BeginSubIterate(target, fReportWord, fDescendWord);
            fSearchState = cWalkingAliasTarget;
        }
    }
    const int32_t kind = alias ? L::cReportAliases : L::cReportFiles;
    return L::Has(fReportWord, kind) && (!hidden || L::Has(fReportWord, L::cReportHidden));
}

bool PWin32FileSystemIteratorImp::IsInWalk(const GPathName& inTarget) const
{
    for (const PWin32FileSystemIteratorImp* walk = this; walk; walk = walk->fParent)
        if (walk->fFolder.StartsWith(inTarget))
            return true;
    return false;
}

void PWin32FileSystemIteratorImp::CheckForErrors(int32_t)
{
    PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
}

PWin32FileSystemIteratorImp& PWin32FileSystemIteratorImp::NewSubIterator()
{
    fSubIterator.Reset(new PWin32FileSystemIteratorImp());
    fSubIterator->fParent = this;
    return *fSubIterator;
}
