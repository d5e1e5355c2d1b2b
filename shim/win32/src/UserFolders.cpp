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
#include <string_view>

#include "FolderListing.h"
#include "KernelObjects.h"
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
// outOnlyFolders tells whether the store holds nothing but entries under
// the names of users' folders that are folders. ioSeen holds the entries the
// last listing looked at (in its order), and then this one's: an entry of the
// last listing is not looked at again, so that a store another user filled
// and keeps changing costs a listing a look at each of its new entries,
// not at every entry.
bool ListFolders(int inStore, std::map<uid_t, unsigned long long>& outFolders, bool& outOnlyFolders,
                 std::vector<SeenEntry>& ioSeen)
{
    FolderListing listing(inStore);
    if (!listing)
        return false;
    outOnlyFolders = true;
    std::vector<SeenEntry> seen;
    seen.reserve(ioSeen.size());
    size_t next = 0;  // of ioSeen
    while (const dirent* entry = listing.Next()) {
        uid_t user = 0;
        unsigned long long number = 0;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!ParseLeaf(entry->d_name, user, number) || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) {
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
    ioSeen.swap(seen);
    return true;
}

// The store's folders as last listed, used again while the store is as it
// was then: the same folder, not changed since (its times of change, links
// and size), and changed last well before it was listed. A folder's times
// are the kernel's coarse clock, so an entry made later in the tick of the
// listing could leave them as they were: such a listing is not kept. The
// users' folders come seldom, so the store rarely changes.
//
// Any user may change the store, though, and fill it. A store whose listing
// takes long (cCheapListing) is listed again at once when it changes; but a
// listing made so, within cRelistFactor times as long as the listing
// before it took (Soon), is used by the lookups until that time has passed
// since it was made, however the store changes meanwhile: so what another
// user puts there, however much and however often, costs the lookups at
// most two listings in that time, a bounded share of theirs; a folder made
// meanwhile is found at the next listing. A new object is never made from
// such a listing (CurrentFolders).
struct Listing {
    bool Made = false;  // of the store Status names
    bool Kept = false;  // the store unchanged since it was made
    bool Soon = false;  // made for a change within the time of the one before
    // The store changed since by this process's own doing (its folder
    // made), which tells nothing of another user: the listing made for it
    // is not taken as made soon.
    bool OwnChange = false;
    bool OnlyFolders = false;  // ListFolders
    struct stat Status {};
    std::map<uid_t, unsigned long long> Folders;
    std::vector<SeenEntry> Seen;  // ListFolders
    std::chrono::steady_clock::time_point Done;
    std::chrono::steady_clock::duration Cost{};
    // The last names looked up in a listing of the store as it was then
    // (LookedAfresh), hashed.
    size_t Afresh[64] = {};
    size_t AfreshCount = 0;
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

long long Nanoseconds(const struct timespec& inTime)
{
    return static_cast<long long>(inTime.tv_sec) * 1000000000LL + inTime.tv_nsec;
}

bool SameFolder(const struct stat& inBefore, const struct stat& inNow)
{
    return inBefore.st_dev == inNow.st_dev && inBefore.st_ino == inNow.st_ino;
}

bool Unchanged(const struct stat& inBefore, const struct stat& inNow)
{
    return SameFolder(inBefore, inNow) && Nanoseconds(inBefore.st_ctim) == Nanoseconds(inNow.st_ctim) &&
           Nanoseconds(inBefore.st_mtim) == Nanoseconds(inNow.st_mtim) && inBefore.st_nlink == inNow.st_nlink &&
           inBefore.st_size == inNow.st_size;
}

// The store's folders now (ListFolders), listed anew unless the last
// listing still holds, is one of inFreshness Kept, or, for a lookup, is one
// of a full store that keeps changing, made too lately (Listing); null when
// the store cannot be listed. Of inFreshness Now, the folders are those the
// store holds now, as a new object's make needs: listed anew unless the
// store is unchanged since a listing that is kept. outAsItIsNow tells
// whether they are: a listing made now holds every folder made before it,
// and the lock of the objects, which the caller holds, keeps every process
// from making an object meanwhile.
const std::map<uid_t, unsigned long long>* CurrentFolders(int inStore, Freshness inFreshness, bool& outAsItIsNow)
{
    using Clock = std::chrono::steady_clock;
    Listing& listing = TheListing();
    struct stat status {};
    outAsItIsNow = false;
    if (fstat(inStore, &status) != 0)
        return nullptr;
    if (listing.Made && listing.Kept && Unchanged(listing.Status, status)) {
        outAsItIsNow = true;
        return &listing.Folders;
    }
    if (inFreshness == Freshness::Kept && listing.Made && SameFolder(listing.Status, status))
        return &listing.Folders;
    const Clock::time_point start = Clock::now();
    const bool soon = listing.Made && SameFolder(listing.Status, status) && listing.Cost > cCheapListing &&
                      start - listing.Done < cRelistFactor * listing.Cost;
    const bool changed = !listing.Made || !Unchanged(listing.Status, status);
    if (soon && (listing.Soon || !changed) && inFreshness != Freshness::Now)
        return &listing.Folders;
    listing.Made = listing.Kept = false;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    listing.Folders.clear();
    if (!SameFolder(listing.Status, status))
        listing.Seen.clear();  // another store's inodes
    if (!ListFolders(inStore, listing.Folders, listing.OnlyFolders, listing.Seen))
        return nullptr;
    listing.Made = true;
    listing.Soon = soon && changed && !listing.OwnChange;
    listing.OwnChange = false;
    listing.Status = status;
    listing.Done = Clock::now();
    listing.Cost = std::max(listing.Done - start, gLeastCost);
    const long long settled = Nanoseconds(now) - cSettledNanoseconds;
    listing.Kept = Nanoseconds(status.st_ctim) < settled && Nanoseconds(status.st_mtim) < settled;
    outAsItIsNow = true;
    return &listing.Folders;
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

// Opens inLeaf of the store as the caller's folder: true when it is one (its
// modes mended when the caller's process that made it ended before it could
// set them).
bool OpenAsOwn(int inStore, const std::string& inLeaf, ScopedDescriptor& outFolder)
{
    ScopedDescriptor folder(openat(inStore, inLeaf.c_str(), O_RDONLY | cFolderFlags));
    struct stat status {};
    if (!folder || fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    if ((status.st_mode & 07777) != cFolderMode && fchmod(folder.Get(), cFolderMode) != 0)
        return false;
    outFolder = std::move(folder);
    return true;
}

DWORD MakeError(int inErrno)
{
    return inErrno == ENOSPC || inErrno == EDQUOT ? ERROR_COMMITMENT_LIMIT : KernelObjects::ErrorFromErrno(inErrno);
}

}  // namespace UserFoldersLocal

DWORD OpenOwn(int inStore, ScopedDescriptor& outFolder, std::string& outLeaf)
{
    using namespace UserFoldersLocal;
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
    for (int attempt = 0; attempt < cAttempts; ++attempt) {
        std::string leaf;
        if (OpenAsOwn(inStore, plain, outFolder)) {
            leaf = plain;
        } else {
            const bool plainFree = faccessat(inStore, plain.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
            // The caller's names after another user took "u<uid>" first: its
            // folder is the first of them that is its own.
            std::vector<unsigned long long> numbers;
            if (!ListNumbers(inStore, self, numbers))
                return KernelObjects::ErrorFromErrno(errno);
            for (unsigned long long number : numbers) {
                if (number > 0 && OpenAsOwn(inStore, Leaf(self, number), outFolder)) {
                    leaf = Leaf(self, number);
                    break;
                }
            }
            if (leaf.empty()) {
                // None: the first of its names that is free.
                unsigned long long next = 0;
                if (!plainFree)
                    for (next = 1; std::binary_search(numbers.begin(), numbers.end(), next);)
                        ++next;
                leaf = Leaf(self, next);
                if (mkdirat(inStore, leaf.c_str(), 0700) != 0) {
                    if (errno == EEXIST)
                        continue;  // taken meanwhile
                    return MakeError(errno);
                }
                TheListing().OwnChange = true;
                if (!OpenAsOwn(inStore, leaf, outFolder))
                    return KernelObjects::ErrorFromErrno(errno);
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

DWORD OpenOthers(int inStore, std::vector<Folder>& outFolders, Freshness inFreshness, bool& outAsItIsNow)
{
    using namespace UserFoldersLocal;
    const std::map<uid_t, unsigned long long>* folders = CurrentFolders(inStore, inFreshness, outAsItIsNow);
    if (!folders)
        return KernelObjects::ErrorFromErrno(errno);
    const uid_t self = geteuid();
    for (const auto& user : *folders) {
        if (user.first == self)
            continue;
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

bool LookedAfresh(const std::string& inName)
{
    using namespace UserFoldersLocal;
    const Listing& listing = TheListing();
    const size_t kept = std::min(listing.AfreshCount, sizeof listing.Afresh / sizeof listing.Afresh[0]);
    return std::find(listing.Afresh, listing.Afresh + kept, std::hash<std::string>()(inName)) !=
           listing.Afresh + kept;
}

void NoteLookedAfresh(const std::string& inName)
{
    using namespace UserFoldersLocal;
    Listing& listing = TheListing();
    if (!LookedAfresh(inName))
        listing.Afresh[listing.AfreshCount++ % (sizeof listing.Afresh / sizeof listing.Afresh[0])] =
            std::hash<std::string>()(inName);
}

bool HoldsOnlyUserFolders(int inStore)
{
    using namespace UserFoldersLocal;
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

}  // namespace Win32Shim
