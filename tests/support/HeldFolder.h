// A folder that other users may change (write in it, or own it), as a test
// run by root acts in it: through the folder's descriptor, one name at a
// time, never following a link, and on an entry only while it is the very
// one the test made there (its device and number). Another user's link,
// file or folder put at a name the test uses leads nothing the test does
// outside the folder: no write, no mode or owner change, and no read of a
// file the test did not make, so no text of such a file reaches a test's
// output. Every folder a test run by root opens to other users is held so
// (FolderForEveryUser, TestRoot.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GTestSupport {

class HeldFolder {
public:
    // Holds the folder at inPath, which must be a real folder of the
    // caller's (the way to it no other user's to change: the program's
    // root); std::system_error where it is not.
    explicit HeldFolder(const std::string& inPath);
    HeldFolder(HeldFolder&& inOther) noexcept;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;

    const std::string& Path() const { return fPath; }
    // The path of an entry, for what another process is told.
    std::string PathOf(const std::string& inName) const { return fPath + "/" + inName; }

    // Makes the folder inName in it, its mode exactly inMode (whatever the
    // umask), and holds it; std::system_error where it cannot.
    HeldFolder MakeFolder(const std::string& inName, mode_t inMode);
    // Makes the file inName, new (never through a link or over an entry of
    // another's), with the text, its mode exactly inMode;
    // std::system_error where it cannot.
    void WriteNew(const std::string& inName, const std::string& inText, mode_t inMode);
    // Makes a link inName to inTarget; std::system_error where it cannot.
    void MakeLink(const std::string& inTarget, const std::string& inName);

    // Sets the mode of the folder itself, through its descriptor.
    void SetMode(mode_t inMode) const;
    // Sets the mode, or the owner, of the entry the test made under the
    // name; false, changing nothing, where the name holds anything else now.
    bool SetModeOf(const std::string& inName, mode_t inMode) const;
    bool SetOwnerOf(const std::string& inName, uid_t inUser, gid_t inGroup) const;

    // The text of the file the test made under the name, where the name
    // still holds that file; else nothing is read, and outWhat says what
    // is there instead.
    std::optional<std::string> ReadMade(const std::string& inName, std::string* outWhat = nullptr) const;
    // The text of the file that another process of the user inOwner made
    // under the name (a child's signal or output), where the name holds a
    // regular file of that user's of one name (a hard link another user
    // made to a file elsewhere has two), no larger than any file a test
    // writes; else nothing is read, and outWhat says what is there instead. The test did not make the file: it
    // compares its text, and never prints it.
    std::optional<std::string> ReadOf(const std::string& inName, uid_t inOwner, std::string* outWhat = nullptr) const;
    // Whether the name holds an entry of any kind (a link not followed).
    bool Has(const std::string& inName) const;
    // The names of its entries.
    std::vector<std::string> Names() const;

private:
    HeldFolder(int inFolder, std::string inPath);
    // The entry made under the name, opened without following a link, where
    // it is still the one made (-1 otherwise; outWhat says what is there).
    int OpenMade(const std::string& inName, int inFlags, std::string* outWhat) const;
    void Record(const std::string& inName, int inDescriptor);

    int fFolder;
    std::string fPath;
    std::map<std::string, std::pair<dev_t, ino_t>> fMade;
};

// The same rule for a path that a test names whole: each step opened from
// the one before (from '/', or the working folder for a relative path)
// without following a link, so that a link another user put anywhere on
// the way leads nowhere; a step that is a link fails with ELOOP, ".." with
// EINVAL. The descriptor of the last step opened with inFlags (O_NOFOLLOW
// added), or -1 with errno.
int OpenWithoutLinks(const std::string& inPath, int inFlags, mode_t inMode = 0);
// The text of the regular file at the path, read only where it has one name
// (a hard link another user made to a file elsewhere has two) and, where
// inOwner is given, is that user's; empty otherwise, nothing read. A file
// larger than any a test writes (grown by another user) is not read either:
// empty. A test
// compares the text of a file it did not make, and never prints it.
std::string ReadWithoutLinks(const std::string& inPath, uid_t inOwner = static_cast<uid_t>(-1));
// The status of the entry at the path (of a link itself, never of where it
// leads), its way reached without links; false with errno where there is
// none.
bool StatusWithoutLinks(const std::string& inPath, struct stat& outStatus);
// Writes the file at the path (made, or an existing regular file of one name
// of the caller's or inOwner's emptied: never another user's) and gives it
// the mode and owner through its descriptor (inOwner -1: the caller's);
// false where it cannot.
bool WriteWithoutLinks(const std::string& inPath, const std::string& inText, mode_t inMode,
                       uid_t inOwner = static_cast<uid_t>(-1));
// Makes the folder at the path (as mkdir, under the umask), its way reached
// without links; false with errno where it cannot.
bool MakeFolderWithoutLinks(const std::string& inPath, mode_t inMode);
// Sets the mode, or the owner and group, of the file or folder at the path,
// never a link's target; false with errno where it cannot.
bool SetModeWithoutLinks(const std::string& inPath, mode_t inMode);
bool SetOwnerWithoutLinks(const std::string& inPath, uid_t inOwner, gid_t inGroup);

// Each entry of the tree at the path (the path first, then each folder
// before what it holds), reached without following a link: a link is an
// entry and never entered, and a folder swapped for a link meanwhile is
// not gone through. inEach gets the entry's path, its status and a
// descriptor of the entry itself (O_PATH; for a link, the link), open for
// the call. Deeper than a test's trees lie is not looked at.
using EachEntry = std::function<void(const std::string& inPath, const struct stat& inStatus, int inEntry)>;
void ForEachEntryWithoutLinks(const std::string& inPath, const EachEntry& inEach);

}  // namespace GTestSupport
