// PWin32FileSystemIteratorImp: the Windows work of the folder iterator
// GFileSystemIterator, a walk over a folder's entries with FindFirstFileW /
// FindFirstFileExW and FindNextFileW.
//
// Two words steer a walk. The report word says which entries are yielded:
// 1 files (other than aliases), 2 folders, 4 aliases, 8 hidden ones of those
// as well. The descend word says which entries are entered: 2 sub-folders,
// 4 the targets of aliases, 8 hidden ones as well. -1 reports everything, 0
// enters nothing. "." and ".." are never yielded or entered. A folder or alias
// comes before the entries below it; the entries of one folder come in the
// order Windows lists them.
//
// A sub-folder or an alias's target is walked by a sub-iterator that this
// iterator owns; the one for an alias's target searches the target itself
// (search-self), so it yields the target's path and enters it when it is a
// folder. An alias whose target is a folder already being walked (by this
// iterator or one above it in the chain), or a folder above one, is not
// entered, so a walk always ends.
//
// An iterator belongs to one thread; nothing is locked.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinHandle.h"

struct _WIN32_FIND_DATAW;

class PWin32FileSystemIteratorImp {
public:
    enum SearchState {
        cSearchNotStarted = 1,   // the search is still to be opened
        cSearchingFolder = 2,    // searching this folder
        cWalkingSubFolder = 3,   // a sub-iterator walks a sub-folder
        cWalkingAliasTarget = 4, // a sub-iterator walks an alias's target
        cSearchFinished = 5,
    };

    PWin32FileSystemIteratorImp();
    // Closes an open search and deletes the sub-iterators below this one.
    virtual ~PWin32FileSystemIteratorImp();

    PWin32FileSystemIteratorImp(const PWin32FileSystemIteratorImp&) = delete;
    PWin32FileSystemIteratorImp& operator=(const PWin32FileSystemIteratorImp&) = delete;

    // The folder becomes the search folder (an alias: its target; a relative
    // path raises 40068 "Invalid path"); the search starts on the next step.
    bool BeginIterate(const GPathName& inFolder, int32_t inReportWord, int32_t inDescendWord);
    // The next reported entry into outPath; false at the end of the walk.
    bool GetNextFileOrFolder(GPathName& outPath);
    // Ends the walk (an open search is closed when it runs out or by the
    // destructor).
    void EndIterate();
    int32_t GetSearchState() const { return fSearchState; }

private:
    void PrepareIterate(int32_t inReportWord, int32_t inDescendWord);
    // BeginIterate without alias resolution, for sub-iterators.
    void BeginSubIterate(const GPathName& inFolder, int32_t inReportWord, int32_t inDescendWord);
    // Open the search, or move it on; outPath is the entry found (the folder
    // joined with its name), cleared when there is none.
    bool GetFirstObject(GPathName& outPath);
    bool GetNextObject(GPathName& outPath);
    // The path of the entry found (the search folder itself when searching
    // itself or for ".").
    void MakeFoundPath(GPathName& outPath) const;
    // Whether the entry found is reported; may start a sub-iterator (state 3
    // or 4) that walks it.
    bool CheckFoundFolder(const GPathName& inPath);
    bool CheckFoundFileOrLink(const GPathName& inPath);
    // Whether an alias target leads back to a folder this walk is in.
    bool IsInWalk(const GPathName& inTarget) const;
    // After a search call failed: memory running out raises GMemoryException
    // (the walk can go on from the same entry); any other failure passes.
    void CheckForErrors(int32_t inResult);
    // A new sub-iterator in place of the previous one.
    PWin32FileSystemIteratorImp& NewSubIterator();
    void CloseSearch();

    int32_t fSearchState;
    GPathName fFolder;  // the folder searched; for an alias's target the target itself
    GAutoPtr<_WIN32_FIND_DATAW> fFindData;
    PWinFindHandle fFindHandle;  // not valid when no search is open
    int32_t fReportWord;
    int32_t fDescendWord;
    bool fSearchSelf;
    GAutoPtr<PWin32FileSystemIteratorImp> fSubIterator;
    const PWin32FileSystemIteratorImp* fParent;  // the iterator that owns this one; null for the first
};
