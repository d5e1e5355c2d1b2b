// The users' folders in the layer's object store (UserFolders.h).
#include "UserFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "FolderListing.h"
#include "KernelObjects.h"
#include "ListingRecord.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace UserFolders {

// File-local: the layer's sources are compiled together.
namespace UserFoldersLocal {

const mode_t cFolderMode = 0711;
const int cFolderFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How often a user's folder is sought again when another user takes the
// free name first.
const int cAttempts = 16;

// The decimal number at ioText, in its one spelling (no leading zero);
// false when there is none.
bool ParseNumber(const char*& ioText, unsigned long long& outNumber)
{
    const char* start = ioText;
    outNumber = 0;
    while (*ioText >= '0' && *ioText <= '9') {
        if (outNumber > (UINT64_MAX - 9) / 10)
            return false;
        outNumber = outNumber * 10 + static_cast<unsigned>(*ioText - '0');
        ++ioText;
    }
    return ioText != start && (ioText - start == 1 || *start != '0');
}

// The user and number of a name of a user's folder: "u<uid>" (number 0) or
// "u<uid>.<n>" (n from 1); false for any other name.
bool ParseLeaf(const char* inLeaf, uid_t& outUser, unsigned long long& outNumber)
{
    unsigned long long user = 0;
    const char* text = inLeaf;
    if (*text++ != 'u' || !ParseNumber(text, user) || user >= static_cast<uid_t>(-1))
        return false;
    outUser = static_cast<uid_t>(user);
    outNumber = 0;
    if (*text == '\0')
        return true;
    return *text++ == '.' && ParseNumber(text, outNumber) && outNumber > 0 && *text == '\0';
}

std::string Leaf(uid_t inUser, unsigned long long inNumber)
{
    std::string leaf = "u" + std::to_string(inUser);
    if (inNumber > 0)
        leaf += "." + std::to_string(inNumber);
    return leaf;
}

// The numbers of the user's names in the store, in order; false when the
// store cannot be listed. Only the names are read: a listing of a store that
// other users filled with entries costs no call per entry.
bool ListNumbers(int inStore, uid_t inUser, std::vector<unsigned long long>& outNumbers)
{
    FolderListing listing(inStore);
    if (!listing)
        return false;
    while (const dirent* entry = listing.Next()) {
        uid_t user = 0;
        unsigned long long number = 0;
        if (ParseLeaf(entry->d_name, user, number) && user == inUser)
            outNumbers.push_back(number);
    }
    std::sort(outNumbers.begin(), outNumbers.end());
    return true;
}

// Whether the entry of that status is a folder of inUser's (not a link):
// one that the user's own processes may take as theirs (OpenOwn).
bool IsFolderOwnedBy(const struct stat& inStatus, uid_t inUser)
{
    return S_ISDIR(inStatus.st_mode) && inStatus.st_uid == inUser;
}

// An entry of the store under the name of a user's folder, as a listing
// found it: its name (hashed) and inode, as the listing gives them, and
// whether it is a folder of that user's (IsFolderOwnedBy). An entry listed
// again under the same name with the same inode is the same one (a folder
// cannot be linked under another name, and only root changes its owner), so
// it need not be looked at again.
struct SeenEntry {
    size_t Name;
    ino_t Inode;
    bool Folder;
};

// How far past the entry that came next in the last listing a listing seeks
// an entry there: a folder lists its entries in an order of its own that
// stays as it is for the entries that stay (the order of their names' hashes,
// or of their making), so an entry of the last listing is mostly the next one
// there, past the few that went meanwhile.
const size_t cSeenAhead = 8;

// Every user's folder in the store, as its name in the store tells whose it
// may be and its status (read without following a link) tells whose it is:
// for each user, the number of the first of its names that is a folder of
// that user's, the one that user's processes take (OpenOwn). Any other entry
// (a file, a link, a folder under another user's name) names no one's folder,
// so that none of what other users put in the store is looked at again
// while the store stays as it is. False when the store cannot be listed.
// outOwnNumbers are the numbers of every entry under a name of the caller's
// (whatever it is), in order; outOnlyFolders tells whether the store holds
// nothing but entries under the names of users' folders that are folders;
// outEarlierOwn are the names of the caller's regular files among the
// others whose names begin with inEarlierPrefix (its objects where an
// earlier version keeps them). ioSeen holds the entries the last listing
// looked at (in its order),
// and then this one's: an entry of the last listing is not looked at again,
// so that a store another user filled and keeps changing costs a listing a
// look at each of its new entries, not at every entry.
bool ListFolders(int inStore, const std::string& inEarlierPrefix, std::map<uid_t, unsigned long long>& outFolders,
                 std::vector<unsigned long long>& outOwnNumbers, std::vector<std::string>& outEarlierOwn,
                 bool& outOnlyFolders, std::vector<SeenEntry>& ioSeen)
{
    FolderListing listing(inStore);
    if (!listing)
        return false;
    const uid_t self = geteuid();
    outOnlyFolders = true;
    std::vector<SeenEntry> seen;
    seen.reserve(ioSeen.size());
    size_t next = 0;  // of ioSeen
    while (const dirent* entry = listing.Next()) {
        uid_t user = 0;
        unsigned long long number = 0;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!ParseLeaf(entry->d_name, user, number)) {
            outOnlyFolders = false;
            struct stat status {};
            if (!inEarlierPrefix.empty() &&
                std::strncmp(entry->d_name, inEarlierPrefix.c_str(), inEarlierPrefix.size()) == 0 &&
                (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
                fstatat(inStore, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
                status.st_uid == self)
                outEarlierOwn.push_back(entry->d_name);
            continue;
        }
        if (user == self)
            outOwnNumbers.push_back(number);
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            outOnlyFolders = false;
            continue;
        }
        const auto known = outFolders.find(user);
        if (known != outFolders.end() && known->second < number)
            continue;
        SeenEntry looked{std::hash<std::string_view>()(entry->d_name), entry->d_ino, false};
        size_t before = next;
        while (before < ioSeen.size() && before < next + cSeenAhead &&
               (ioSeen[before].Name != looked.Name || ioSeen[before].Inode != looked.Inode))
            ++before;
        if (before < ioSeen.size() && before < next + cSeenAhead) {
            looked.Folder = ioSeen[before].Folder;
            next = before + 1;
        } else {
            struct stat status {};
            looked.Folder =
                fstatat(inStore, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && IsFolderOwnedBy(status, user);
        }
        seen.push_back(looked);
        if (looked.Folder)
            outFolders[user] = number;
    }
    std::sort(outOwnNumbers.begin(), outOwnNumbers.end());
    ioSeen.swap(seen);
    return true;
}

// The store's folders as last listed (outside the lock of the objects),
// used by the lookups under the lock while they are fresh (Fresh): while no
// process of the layer made a user's folder since (the count it read before
// is the count now), and the store is as it was then: the same folder, not
// changed since (its times of change, links and size).
//
// Any user may change the store, though, and fill it, and a folder of a
// build that keeps no count comes among such changes. A store whose listing
// takes long (cCheapListing) is listed again at once when it changes; but a
// listing made so, within cRelistFactor times as long as the listing before
// it took (Soon), is used by the lookups until that time has passed since
// it was made, however the store changes meanwhile: so what another user
// puts there, however much and however often, costs the lookups at most two
// listings in that time, a bounded share of theirs. A folder that a process
// of the layer made meanwhile is told by its count, and listed before the
// lookup goes on; but the lock's file is every user's to write, so a
// lookup lists the store a bounded number of times before it takes the
// listing at hand as it is (OpenOthers), and the lock of the objects is
// never held for a listing.
//
// A folder's times are the kernel's coarse clock, so an entry made later in
// the tick of the listing could leave them as they were: a listing made
// then is not Kept, and is not taken to tell that the store holds nothing
// but users' folders (HoldsOnlyUserFolders).
struct Listing {
    bool Made = false;  // of the store Status names
    bool Kept = false;  // listed well after the store last changed
    bool Soon = false;  // made for a change within the time of the one before
    bool OnlyFolders = false;  // ListFolders
    struct stat Status {};     // of the store, before it was listed
    FoldersMade Mark;          // as read before the store was listed
    std::map<uid_t, unsigned long long> Folders;
    std::vector<unsigned long long> OwnNumbers;  // ListFolders
    std::vector<std::string> EarlierOwn;         // ListFolders
    std::chrono::steady_clock::time_point Done;
    std::chrono::steady_clock::duration Cost{};
};

const long long cSettledNanoseconds = 100 * 1000 * 1000;
const std::chrono::milliseconds cCheapListing(1);
const int cRelistFactor = 100;
// The least a listing counts as taking (CountObjectStoreListingsAsTaking).
std::chrono::steady_clock::duration gLeastCost{};

Listing& TheListing()
{
    static Listing sListing;
    return sListing;
}

// Guards the listing, for as long as it takes to read or replace it (never
// for a listing of the store): a lookup under the lock of the objects reads
// it without waiting for a listing that another thread makes meanwhile.
std::mutex& ListingLock()
{
    static std::mutex sLock;
    return sLock;
}

// Taken by the thread that lists the store (outside the lock of the
// objects), for as long as it lists: one thread of the process lists at a
// time, and each takes the listing another made meanwhile. It guards the
// entries the last listing looked at (ListFolders).
std::mutex& ListerLock()
{
    static std::mutex sLock;
    return sLock;
}

std::vector<SeenEntry>& TheSeen()
{
    static std::vector<SeenEntry> sSeen;
    return sSeen;
}

long long Nanoseconds(const struct timespec& inTime)
{
    return static_cast<long long>(inTime.tv_sec) * 1000000000LL + inTime.tv_nsec;
}

bool SameFolder(const struct stat& inBefore, const struct stat& inNow)
{
    return inBefore.st_dev == inNow.st_dev && inBefore.st_ino == inNow.st_ino;
}

// Whether the store of that status changed last well before now, so that a
// listing made now is Kept.
bool Settled(const struct stat& inStatus)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long settled = Nanoseconds(now) - cSettledNanoseconds;
    return Nanoseconds(inStatus.st_ctim) < settled && Nanoseconds(inStatus.st_mtim) < settled;
}

bool Unchanged(const struct stat& inBefore, const struct stat& inNow)
{
    return SameFolder(inBefore, inNow) && Nanoseconds(inBefore.st_ctim) == Nanoseconds(inNow.st_ctim) &&
           Nanoseconds(inBefore.st_mtim) == Nanoseconds(inNow.st_mtim) && inBefore.st_nlink == inNow.st_nlink &&
           inBefore.st_size == inNow.st_size;
}

// Whether the listing tells the store's users' folders for a lookup now,
// the store's status and the count of folders made being inStatus and
// inMade. A cheap one made as the store changed is made again once the
// store has settled, so that it can tell that the store holds nothing but
// users' folders (HoldsOnlyUserFolders). Under the listing's lock.
bool Fresh(const Listing& inListing, const struct stat& inStatus, const FoldersMade& inMade)
{
    if (!inListing.Made || !SameFolder(inListing.Status, inStatus))
        return false;
    // Listed once the store had settled, and unchanged since: a folder made
    // since would have given the store later times, whatever the count
    // (which another user may keep changing) says.
    if (inListing.Kept && Unchanged(inListing.Status, inStatus))
        return true;
    if (!inMade.Usable || !(inListing.Mark == inMade))
        return false;
    if (Unchanged(inListing.Status, inStatus))
        return inListing.Kept || inListing.Cost > cCheapListing || !Settled(inStatus);
    const bool soon = inListing.Cost > cCheapListing &&
                      std::chrono::steady_clock::now() - inListing.Done < cRelistFactor * inListing.Cost;
    return soon && inListing.Soon;
}

// Whether the process's listing is one of the store of that status at all,
// fresh or not: the listing at hand. Under the listing's lock.
bool AtHand(const Listing& inListing, const struct stat& inStatus)
{
    return inListing.Made && SameFolder(inListing.Status, inStatus);
}

// The numbers of the caller's names in the store, as the process's listing
// tells where it is fresh (Fresh), or with inAtHand where there is one at
// all (AtHand); false where there is none.
bool ListedOwnNumbers(int inStore, const FoldersMade& inMade, bool inAtHand,
                      std::vector<unsigned long long>& outNumbers)
{
    std::lock_guard<std::mutex> guard(ListingLock());
    struct stat status {};
    if (fstat(inStore, &status) != 0 ||
        !(inAtHand ? AtHand(TheListing(), status) : Fresh(TheListing(), status, inMade)))
        return false;
    outNumbers = TheListing().OwnNumbers;
    return true;
}

// Whether a folder of inUser's (IsFolderOwnedBy) may hold the objects of
// that user for everyone else: nobody but the user may write in it.
bool IsFolderOf(const struct stat& inStatus, uid_t inUser)
{
    return IsFolderOwnedBy(inStatus, inUser) && (inStatus.st_mode & 022) == 0;
}

// The caller's folder as last found: the store's identity and the name.
struct Found {
    dev_t StoreDevice = 0;
    ino_t StoreInode = 0;
    std::string Leaf;
};

Found& TheFound()
{
    static Found sFound;
    return sFound;
}

// Opens inLeaf of the store as the caller's folder: true when it is one.
// It is opened to nobody here: a folder the caller keeps to itself (as its
// process that made it left it when it ended before it could set them)
// keeps other users from its objects, which they are told; a folder that an
// earlier layer made under the umask loses what it let other users do
// beyond entering it (cFolderMode).
bool OpenAsOwn(int inStore, const std::string& inLeaf, ScopedDescriptor& outFolder)
{
    ScopedDescriptor folder(openat(inStore, inLeaf.c_str(), O_RDONLY | cFolderFlags));
    struct stat status {};
    if (!folder || fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    const mode_t kept = status.st_mode & 07777 & (~mode_t(077) | cFolderMode);
    if (kept != (status.st_mode & 07777) && fchmod(folder.Get(), kept) != 0)
        return false;
    outFolder = std::move(folder);
    return true;
}

DWORD MakeError(int inErrno)
{
    return inErrno == ENOSPC || inErrno == EDQUOT ? ERROR_COMMITMENT_LIMIT : KernelObjects::ErrorFromErrno(inErrno);
}

// Whether the lock's file of that status may keep the count of folders made:
// a regular file of no other name.
bool KeepsCount(const struct stat& inStatus)
{
    return S_ISREG(inStatus.st_mode) && inStatus.st_nlink == 1;
}

// Makes the caller's folder inLeaf in the store, once the count of folders
// made in the lock's file open as inLock is raised (a process ended between
// the two leaves a count raised for nothing, never a folder not counted).
// A listing that was fresh before stays so: the folder made is the
// caller's own, which no lookup of its takes from a listing. False with
// errno set when it is not made (EEXIST: the name was taken meanwhile).
bool MakeOwn(int inStore, int inLock, const std::string& inLeaf)
{
    struct stat before {}, after {};
    if (fstat(inStore, &before) != 0)
        return false;
    const FoldersMade made = ReadFoldersMade(inLock);
    if (made.Usable && ftruncate(inLock, static_cast<off_t>(made.Count + 1)) != 0)
        return false;
    if (mkdirat(inStore, inLeaf.c_str(), 0700) != 0)
        return false;
    // Every user may enter it, to meet the caller's objects for everyone,
    // and list nothing in it; made under the umask, it gets those modes here.
    const ScopedDescriptor folder(openat(inStore, inLeaf.c_str(), O_RDONLY | cFolderFlags));
    if (!folder || fchmod(folder.Get(), cFolderMode) != 0)
        return false;
    std::lock_guard<std::mutex> guard(ListingLock());
    Listing& listing = TheListing();
    if (fstat(inStore, &after) == 0 && listing.Made && listing.Mark == made && Unchanged(listing.Status, before)) {
        listing.Mark = ReadFoldersMade(inLock);
        listing.Status = after;
    }
    return true;
}

// The caller's folder in the store as its first name, "u<uid>", where that
// is a folder of the caller's: where its record of the store's listing is
// kept (ListingRecord.h). A user whose folder has a further name keeps
// none.
ScopedDescriptor OpenPlainOwn(int inStore)
{
    ScopedDescriptor folder(openat(inStore, Leaf(geteuid(), 0).c_str(), O_RDONLY | cFolderFlags));
    struct stat status {};
    if (folder && (fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()))
        folder.Reset(-1);
    return folder;
}

// Takes the listing of the user's record where it was made for the store as
// it is now (inStatus) and the count inMade, settled: true once taken. The
// lister's (ListerLock).
bool TakeRecord(int inOwnFolder, const struct stat& inStatus, const FoldersMade& inMade)
{
    ListingRecord record;
    if (!inMade.Usable || !ReadRecord(inOwnFolder, record) || !record.Kept || !(record.Made == inMade) ||
        !Unchanged(record.Store, inStatus))
        return false;
    std::lock_guard<std::mutex> guard(ListingLock());
    Listing& listing = TheListing();
    if (!SameFolder(listing.Status, inStatus))
        TheSeen().clear();
    listing.Folders.clear();
    for (const auto& folder : record.Folders)
        listing.Folders[folder.first] = folder.second;
    listing.OwnNumbers.clear();  // the caller's folder is "u<uid>"
    listing.EarlierOwn.swap(record.EarlierOwn);
    listing.OnlyFolders = record.OnlyFolders;
    listing.Made = listing.Kept = true;
    listing.Soon = false;
    listing.Status = inStatus;
    listing.Mark = inMade;
    listing.Done = std::chrono::steady_clock::now();
    listing.Cost = std::max(std::chrono::steady_clock::duration(std::chrono::nanoseconds(record.CostNanoseconds)),
                            gLeastCost);
    return true;
}

// Keeps the process's listing, settled, as the user's record. The
// lister's (ListerLock).
void KeepRecord(int inOwnFolder)
{
    ListingRecord record;
    {
        std::lock_guard<std::mutex> guard(ListingLock());
        const Listing& listing = TheListing();
        record.Store = listing.Status;
        record.Made = listing.Mark;
        record.Kept = listing.Kept;
        record.OnlyFolders = listing.OnlyFolders;
        record.CostNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(listing.Cost).count();
        record.Folders.assign(listing.Folders.begin(), listing.Folders.end());
        record.EarlierOwn = listing.EarlierOwn;
    }
    WriteRecord(inOwnFolder, record);
}

}  // namespace UserFoldersLocal

bool FoldersMade::operator==(const FoldersMade& inOther) const
{
    return Usable == inOther.Usable && Count == inOther.Count && Device == inOther.Device && Inode == inOther.Inode &&
           Changed.tv_sec == inOther.Changed.tv_sec && Changed.tv_nsec == inOther.Changed.tv_nsec;
}

FoldersMade ReadFoldersMade(int inLock)
{
    FoldersMade made;
    struct stat status {};
    if (fstat(inLock, &status) != 0)
        return made;
    made.Usable = UserFoldersLocal::KeepsCount(status);
    made.Count = static_cast<uint64_t>(status.st_size);
    made.Device = status.st_dev;
    made.Inode = status.st_ino;
    made.Changed = status.st_ctim;
    return made;
}

bool List(int inStore, const FoldersMade& inMade, const std::string& inEarlierPrefix,
          std::vector<std::string>* outEarlierOwn)
{
    using namespace UserFoldersLocal;
    using Clock = std::chrono::steady_clock;
    std::lock_guard<std::mutex> lister(ListerLock());
    struct stat status {};
    if (fstat(inStore, &status) != 0)
        return false;
    const auto tell = [outEarlierOwn] {
        if (outEarlierOwn) {
            std::lock_guard<std::mutex> guard(ListingLock());
            *outEarlierOwn = TheListing().EarlierOwn;
        }
        return true;
    };
    // Another thread listed it meanwhile, or another process of the user's
    // as it is now.
    Listing last;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(ListingLock());
        fresh = Fresh(TheListing(), status, inMade);
        last.Made = TheListing().Made;
        last.Status = TheListing().Status;
        last.Done = TheListing().Done;
        last.Cost = TheListing().Cost;
    }
    if (fresh)
        return tell();
    const ScopedDescriptor own = OpenPlainOwn(inStore);
    if (own && TakeRecord(own.Get(), status, inMade))
        return tell();
    const Clock::time_point start = Clock::now();
    const bool soon = last.Made && SameFolder(last.Status, status) && last.Cost > cCheapListing &&
                      start - last.Done < cRelistFactor * last.Cost;
    const bool changed = !last.Made || !Unchanged(last.Status, status);
    const bool settled = Settled(status);
    if (!SameFolder(last.Status, status))
        TheSeen().clear();  // another store's inodes
    std::map<uid_t, unsigned long long> folders;
    std::vector<unsigned long long> ownNumbers;
    std::vector<std::string> earlierOwn;
    bool onlyFolders = false;
    if (!ListFolders(inStore, inEarlierPrefix, folders, ownNumbers, earlierOwn, onlyFolders, TheSeen()))
        return false;
    const Clock::time_point done = Clock::now();
    bool keep = false;
    {
        std::lock_guard<std::mutex> guard(ListingLock());
        Listing& listing = TheListing();
        listing.Folders.swap(folders);
        listing.OwnNumbers.swap(ownNumbers);
        listing.EarlierOwn.swap(earlierOwn);
        listing.OnlyFolders = onlyFolders;
        listing.Made = true;
        listing.Soon = soon && changed;
        listing.Status = status;
        listing.Mark = inMade;
        listing.Done = done;
        listing.Cost = std::max(done - start, gLeastCost);
        listing.Kept = settled;
        keep = listing.Kept && inMade.Usable && listing.Cost > cCheapListing;
    }
    if (own && keep)
        KeepRecord(own.Get());
    return tell();
}

DWORD OpenOwn(int inStore, int inLock, bool inAtHand, ScopedDescriptor& outFolder, std::string& outLeaf,
              bool& outListFirst)
{
    using namespace UserFoldersLocal;
    outListFirst = false;
    struct stat store {};
    if (fstat(inStore, &store) != 0)
        return KernelObjects::ErrorFromErrno(errno);
    Found& found = TheFound();
    const bool sameStore = found.StoreDevice == store.st_dev && found.StoreInode == store.st_ino;
    if (sameStore && !found.Leaf.empty() && OpenAsOwn(inStore, found.Leaf, outFolder)) {
        outLeaf = found.Leaf;
        return ERROR_SUCCESS;
    }
    const uid_t self = geteuid();
    const std::string plain = Leaf(self, 0);
    // The numbers of the caller's further names that were found taken
    // since the store was listed.
    std::vector<unsigned long long> takenSince;
    for (int attempt = 0; attempt < cAttempts; ++attempt) {
        std::string leaf;
        if (OpenAsOwn(inStore, plain, outFolder)) {
            leaf = plain;
        } else if (faccessat(inStore, plain.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            if (!MakeOwn(inStore, inLock, plain)) {
                if (errno == EEXIST)
                    continue;  // taken meanwhile
                return MakeError(errno);
            }
            if (!OpenAsOwn(inStore, plain, outFolder))
                return KernelObjects::ErrorFromErrno(errno);
            leaf = plain;
        } else {
            // Another user took "u<uid>" first: the caller's folder is the
            // first of its further names that is its own, else the first of
            // them that is free, as the listing of the store tells.
            std::vector<unsigned long long> numbers;
            if (!ListedOwnNumbers(inStore, ReadFoldersMade(inLock), inAtHand, numbers)) {
                outListFirst = true;
                return ERROR_SUCCESS;
            }
            numbers.insert(numbers.end(), takenSince.begin(), takenSince.end());
            std::sort(numbers.begin(), numbers.end());
            for (unsigned long long number : numbers) {
                if (number > 0 && OpenAsOwn(inStore, Leaf(self, number), outFolder)) {
                    leaf = Leaf(self, number);
                    break;
                }
            }
            if (leaf.empty()) {
                unsigned long long next = 1;
                while (std::binary_search(numbers.begin(), numbers.end(), next))
                    ++next;
                leaf = Leaf(self, next);
                if (!MakeOwn(inStore, inLock, leaf)) {
                    if (errno != EEXIST)
                        return MakeError(errno);
                    // Taken since the store was listed: by another process
                    // of the caller's (its folder then), or by another user.
                    // Without a fresh listing, the next name is tried.
                    if (!OpenAsOwn(inStore, leaf, outFolder)) {
                        if (!inAtHand) {
                            outListFirst = true;
                            return ERROR_SUCCESS;
                        }
                        takenSince.push_back(next);
                        continue;
                    }
                } else if (!OpenAsOwn(inStore, leaf, outFolder)) {
                    return KernelObjects::ErrorFromErrno(errno);
                }
            }
        }
        found.StoreDevice = store.st_dev;
        found.StoreInode = store.st_ino;
        found.Leaf = leaf;
        outLeaf = leaf;
        return ERROR_SUCCESS;
    }
    return ERROR_ACCESS_DENIED;
}

bool Whose::Has(uid_t inUser) const
{
    return !InSession || UserSession(inUser) == Session;
}

DWORD OpenOthers(int inStore, const FoldersMade& inMade, const Whose& inWhose, bool inAtHand,
                 std::vector<Folder>& outFolders, bool& outListed)
{
    using namespace UserFoldersLocal;
    const uid_t self = geteuid();
    std::vector<std::pair<uid_t, unsigned long long>> users;
    {
        std::lock_guard<std::mutex> guard(ListingLock());
        struct stat status {};
        outListed = fstat(inStore, &status) == 0 &&
                    (inAtHand ? AtHand(TheListing(), status) : Fresh(TheListing(), status, inMade));
        if (!outListed)
            return ERROR_SUCCESS;
        for (const auto& user : TheListing().Folders)
            if (user.first != self && inWhose.Has(user.first))
                users.push_back(user);
    }
    for (const auto& user : users) {
        // Checked again as opened: one that is gone or changed since the
        // listing holds none of that user's objects.
        std::string leaf = Leaf(user.first, user.second);
        ScopedDescriptor folder(openat(inStore, leaf.c_str(), O_PATH | cFolderFlags));
        if (!folder && errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
            return KernelObjects::ErrorFromErrno(errno);
        struct stat status {};
        if (folder && fstat(folder.Get(), &status) != 0)
            return KernelObjects::ErrorFromErrno(errno);
        if (folder && IsFolderOf(status, user.first))
            outFolders.push_back(Folder{user.first, std::move(leaf), std::move(folder)});
    }
    return ERROR_SUCCESS;
}

bool Listed(int inStore, const FoldersMade& inMade)
{
    using namespace UserFoldersLocal;
    std::lock_guard<std::mutex> guard(ListingLock());
    struct stat status {};
    return fstat(inStore, &status) == 0 && Fresh(TheListing(), status, inMade);
}

bool HoldsOnlyUserFolders(int inStore)
{
    using namespace UserFoldersLocal;
    std::lock_guard<std::mutex> guard(ListingLock());
    const Listing& listing = TheListing();
    struct stat status {};
    return fstat(inStore, &status) == 0 && listing.Made && listing.Kept && listing.OnlyFolders &&
           Unchanged(listing.Status, status);
}

std::string LeafOf(int inStore, uid_t inUser)
{
    using namespace UserFoldersLocal;
    const Found& found = TheFound();
    struct stat store {};
    if (inUser == geteuid() && !found.Leaf.empty() && fstat(inStore, &store) == 0 &&
        found.StoreDevice == store.st_dev && found.StoreInode == store.st_ino)
        return found.Leaf;
    std::vector<unsigned long long> numbers;
    ListNumbers(inStore, inUser, numbers);
    for (unsigned long long number : numbers) {
        const std::string leaf = Leaf(inUser, number);
        struct stat status {};
        if (fstatat(inStore, leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && IsFolderOwnedBy(status, inUser))
            return leaf;
    }
    return Leaf(inUser, 0);
}

}  // namespace UserFolders

void CountObjectStoreListingsAsTaking(std::chrono::milliseconds inCost)
{
    UserFolders::UserFoldersLocal::gLeastCost = inCost;
}

void ForgetObjectStoreListing()
{
    using namespace UserFolders::UserFoldersLocal;
    std::lock_guard<std::mutex> lister(ListerLock());
    std::lock_guard<std::mutex> guard(ListingLock());
    TheListing() = Listing();
    TheSeen().clear();
}

}  // namespace Win32Shim
