// The record of the last listing of the object store that a user's process
// made (UserFolders.h), kept in that user's folder of the store
// (".listing", mode 0600: only she writes in her folder, and only she reads
// it), so that her next process takes the users' folders from it instead of
// listing the store again while the store is as it was listed: another user
// may fill the store with a million entries, and each program that starts
// would otherwise read them all. It holds what the listing found (each
// user's folder, whether the store held nothing else, the user's own files
// where an earlier version keeps objects) with what it was made for: the
// store's identity, times, links and size before it was listed, and the
// count of users' folders made (UserFolders::FoldersMade). The record is a
// file of the user's own, written beside and renamed over the last; one
// that is not as this layer writes it is not taken.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "UserFolders.h"

namespace Win32Shim {
namespace UserFolders {

const char cRecordLeaf[] = ".listing";

struct ListingRecord {
    // The store's identity, times of change, links and size before it was
    // listed (the fields of a status that the record keeps).
    struct stat Store {};
    FoldersMade Made;
    bool Kept = false;
    bool OnlyFolders = false;
    long long CostNanoseconds = 0;
    std::vector<std::pair<uid_t, unsigned long long>> Folders;  // each user's first name that is its folder
    std::vector<std::string> EarlierOwn;                        // the user's files where an earlier version keeps objects
};

// Reads the record in the caller's folder open as inOwnFolder: false where
// there is none, or it is no regular file of the caller's of one name, or
// not as WriteRecord writes it.
bool ReadRecord(int inOwnFolder, ListingRecord& outRecord);

// Writes the record into the caller's folder open as inOwnFolder (beside,
// then renamed over the last one); one too large to keep is not written.
// What fails leaves the last record or none, which costs a listing only.
void WriteRecord(int inOwnFolder, const ListingRecord& inRecord);

}  // namespace UserFolders
}  // namespace Win32Shim
