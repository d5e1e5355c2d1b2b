// The record of the last listing of the object store that a user's process
// made (ListingRecord.h).
#include "ListingRecord.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "ScopedDescriptor.h"

namespace Win32Shim {
namespace UserFolders {

namespace ListingRecordLocal {

const uint64_t cMagic = 0x4C323357;  // "W32L"
// The words carry no tags, so a change in their order, number or meaning needs another number
// here: a record of the old form is then refused, not misread.
const uint64_t cVersion = 1;
// The most a record holds: users' folders and files, and bytes.
const size_t cMostEntries = 65536;
// A limit of its own beside the entry counts: 65536 names of 255 bytes with their lengths would
// come to about 17 million bytes.
const off_t cMostBytes = 8 * 1024 * 1024;

// The record's words in the order they are written: each a 64-bit number,
// a name its length and then its bytes.
class Words {
public:
    void Put(uint64_t inWord) { fBytes.append(reinterpret_cast<const char*>(&inWord), sizeof inWord); }
    // Nothing is padded: a name of two bytes takes ten, and the words after it may lie unaligned.
    void PutName(const std::string& inName)
    {
        Put(inName.size());
        fBytes += inName;
    }
    const std::string& Bytes() const { return fBytes; }

private:
    std::string fBytes;
};

// Takes the words back in the order they were put. The bytes are only referred to, so they must
// outlive the reader. fAt never passes their end, which keeps the subtractions below from
// wrapping.
class Reader {
public:
    explicit Reader(const std::string& inBytes) : fBytes(inBytes) {}
    bool Get(uint64_t& outWord)
    {
        if (fBytes.size() - fAt < sizeof outWord)
            return false;
        std::memcpy(&outWord, fBytes.data() + fAt, sizeof outWord);
        fAt += sizeof outWord;
        return true;
    }
    bool GetName(std::string& outName)
    {
        uint64_t length = 0;
        // The length is checked against what is left before any byte is copied, so a damaged
        // length can neither read past the end nor ask for much memory.
        if (!Get(length) || length == 0 || length > NAME_MAX || fBytes.size() - fAt < length)
            return false;
        outName.assign(fBytes, fAt, static_cast<size_t>(length));
        fAt += static_cast<size_t>(length);
        return outName.find('/') == std::string::npos && outName.find('\0') == std::string::npos;
    }
    bool AtEnd() const { return fAt == fBytes.size(); }

private:
    const std::string& fBytes;
    size_t fAt = 0;
};

// Writes eight words in the order GetStatus takes them; the two must change together. The status's
// other fields, such as mode and owner, are not kept.
void PutStatus(Words& ioWords, const struct stat& inStatus)
{
    for (uint64_t word : {static_cast<uint64_t>(inStatus.st_dev), static_cast<uint64_t>(inStatus.st_ino),
                          static_cast<uint64_t>(inStatus.st_ctim.tv_sec), static_cast<uint64_t>(inStatus.st_ctim.tv_nsec),
                          static_cast<uint64_t>(inStatus.st_mtim.tv_sec), static_cast<uint64_t>(inStatus.st_mtim.tv_nsec),
                          static_cast<uint64_t>(inStatus.st_nlink), static_cast<uint64_t>(inStatus.st_size)})
        ioWords.Put(word);
}

bool GetStatus(Reader& ioReader, struct stat& outStatus)
{
    uint64_t words[8];
    for (uint64_t& word : words)
        if (!ioReader.Get(word))
            return false;
    outStatus.st_dev = static_cast<dev_t>(words[0]);
    outStatus.st_ino = static_cast<ino_t>(words[1]);
    outStatus.st_ctim.tv_sec = static_cast<time_t>(words[2]);
    outStatus.st_ctim.tv_nsec = static_cast<long>(words[3]);
    outStatus.st_mtim.tv_sec = static_cast<time_t>(words[4]);
    outStatus.st_mtim.tv_nsec = static_cast<long>(words[5]);
    outStatus.st_nlink = static_cast<nlink_t>(words[6]);
    outStatus.st_size = static_cast<off_t>(words[7]);
    return true;
}

}  // namespace ListingRecordLocal

// Fills outRecord as it reads, so after false it may hold part of a record and must not be used.
bool ReadRecord(int inOwnFolder, ListingRecord& outRecord)
{
    using namespace ListingRecordLocal;
    // O_NONBLOCK keeps the open from waiting if the name is a pipe; O_NOFOLLOW refuses a symbolic
    // link.
    const ScopedDescriptor file(openat(inOwnFolder, cRecordLeaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // The status is that of the open descriptor, so the file checked is the file read, and its
    // size is bounded before memory is taken for it.
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        status.st_nlink != 1 || status.st_size > cMostBytes)
        return false;
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.Get(), &bytes[done], bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file here means the file became shorter after its status was taken.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    Reader reader(bytes);
    // The six and three words here are the run of nine that WriteRecord puts after the store's
    // status.
    uint64_t magic = 0, version = 0, made[6], flags[3], count = 0;
    if (!reader.Get(magic) || !reader.Get(version) || magic != cMagic || version != cVersion ||
        !GetStatus(reader, outRecord.Store))
        return false;
    for (uint64_t& word : made)
        if (!reader.Get(word))
            return false;
    for (uint64_t& word : flags)
        if (!reader.Get(word))
            return false;
    outRecord.Made.Usable = made[0] != 0;
    outRecord.Made.Count = made[1];
    outRecord.Made.Device = static_cast<dev_t>(made[2]);
    outRecord.Made.Inode = static_cast<ino_t>(made[3]);
    outRecord.Made.Changed.tv_sec = static_cast<time_t>(made[4]);
    outRecord.Made.Changed.tv_nsec = static_cast<long>(made[5]);
    outRecord.Kept = flags[0] != 0;
    outRecord.OnlyFolders = flags[1] != 0;
    outRecord.CostNanoseconds = static_cast<long long>(flags[2]);
    if (!reader.Get(count) || count > cMostEntries)
        return false;
    outRecord.Folders.clear();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t user = 0, number = 0;
        // Checked before the cast narrows it: with a 32-bit uid_t, 4294967296 would otherwise
        // become user 0. The value -1 stands for no user.
        if (!reader.Get(user) || !reader.Get(number) || user >= static_cast<uid_t>(-1))
            return false;
        outRecord.Folders.emplace_back(static_cast<uid_t>(user), number);
    }
    if (!reader.Get(count) || count > cMostEntries)
        return false;
    outRecord.EarlierOwn.assign(static_cast<size_t>(count), std::string());
    for (std::string& name : outRecord.EarlierOwn)
        if (!reader.GetName(name))
            return false;
    // Bytes left over after the last name refuse the record too.
    return reader.AtEnd();
}

void WriteRecord(int inOwnFolder, const ListingRecord& inRecord)
{
    using namespace ListingRecordLocal;
    // The limits are those ReadRecord applies, so no record is written that it would refuse for
    // its size.
    if (inRecord.Folders.size() > cMostEntries || inRecord.EarlierOwn.size() > cMostEntries)
        return;
    Words words;
    words.Put(cMagic);
    words.Put(cVersion);
    PutStatus(words, inRecord.Store);
    for (uint64_t word : {static_cast<uint64_t>(inRecord.Made.Usable), inRecord.Made.Count,
                          static_cast<uint64_t>(inRecord.Made.Device), static_cast<uint64_t>(inRecord.Made.Inode),
                          static_cast<uint64_t>(inRecord.Made.Changed.tv_sec),
                          static_cast<uint64_t>(inRecord.Made.Changed.tv_nsec), static_cast<uint64_t>(inRecord.Kept),
                          static_cast<uint64_t>(inRecord.OnlyFolders),
                          static_cast<uint64_t>(inRecord.CostNanoseconds)})
        words.Put(word);
    words.Put(inRecord.Folders.size());
    for (const auto& folder : inRecord.Folders) {
        words.Put(folder.first);
        words.Put(folder.second);
    }
    words.Put(inRecord.EarlierOwn.size());
    for (const std::string& name : inRecord.EarlierOwn)
        words.PutName(name);
    if (static_cast<off_t>(words.Bytes().size()) > cMostBytes)
        return;
    // The process id gives processes that write at the same time a file each; the last rename
    // decides which record stays.
    const std::string beside = std::string(cRecordLeaf) + "." + std::to_string(getpid());
    const int file = openat(inOwnFolder, beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    const std::string& bytes = words.Bytes();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    // The mode given to openat counts only for a new file and is cut by the umask, so it is set
    // again here.
    const bool whole = done == bytes.size() && fchmod(file, 0600) == 0;
    close(file);
    // The rename replaces the old record in one step, so a reader opens either the old or the new
    // one. After a failure the file beside is removed.
    if (!whole || renameat(inOwnFolder, beside.c_str(), inOwnFolder, cRecordLeaf) != 0)
        unlinkat(inOwnFolder, beside.c_str(), 0);
}

}  // namespace UserFolders
}  // namespace Win32Shim
