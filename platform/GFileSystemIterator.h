// GFileSystemIterator: an input iterator over the entries of a folder, with
// the report and descend words of PWin32FileSystemIteratorImp.
//
//   for (GFileSystemIterator entry(folder, 1, 2); entry != GFileSystemIterator::cEnd; ++entry)
//       Use(*entry);
//
// Made on a folder, the iterator stands on the first reported entry; ++ moves
// on; at the end it equals cEnd. Every path it yields is absolute: the folder
// joined with the entry's name ('C:/dir/a.txt'). A folder given as an alias is
// walked at its target. A folder that is missing, unreadable or empty gives an
// iterator at its end at once; a relative or empty path raises 40068 "Invalid
// path".
//
// An iterator belongs to one thread; it cannot be copied.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GNonCopyable.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemIteratorImp.h"

class GFileSystemIterator : public PWin32FileSystemIteratorImp, public GNonCopyable {
public:
    // The end iterator every walk compares with.
    static const GFileSystemIterator cEnd;

    // An end iterator.
    GFileSystemIterator();
    // Begins the walk and moves to the first reported entry.
    GFileSystemIterator(const GPathName& inFolder, int32_t inReportWord, int32_t inDescendWord);
    ~GFileSystemIterator() override;

    // The current path; an empty path on an end iterator.
    const GPathName& operator*() const;
    const GPathName* operator->() const;
    // Moves to the next entry; at the end the current path goes and the walk
    // ends. An end iterator stays at its end.
    GFileSystemIterator& operator++();
    // Whether the iterator stands on an entry.
    bool CurrentFileOrFolderIsValid() const { return !fCurrentPath.IsNull(); }

private:
    // Moves to the next entry, or to the end.
    void Step();

    GAutoPtr<GPathName> fCurrentPath;  // null at the end
};

// Equal when both are at their end, or when both stand on equal paths
// (ignoring case) in the same search state.
bool operator==(const GFileSystemIterator& inFirst, const GFileSystemIterator& inSecond);
bool operator!=(const GFileSystemIterator& inFirst, const GFileSystemIterator& inSecond);
