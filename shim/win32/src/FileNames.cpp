// Windows path names over the Linux file system.
//
// A path is first made absolute and normalised as Windows does (current
// folder, "." and "..", trailing dots and spaces, '/' as '\'), then looked
// up below the Linux folder of its volume: a mapped drive letter, or
// "\\server\share", which is the folder <root>/unc/<server>/<share>.
// Each name is looked up ignoring case: the exact Linux name first, else the
// folder's entries are compared upper-cased unit by unit (as NTFS compares
// names); a missing last name keeps the case it was given, so new files and
// folders are created with the caller's spelling.
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "FileSystem.h"
#include "FolderListing.h"
#include "FolderNameIndex.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFiles.h"
#include "shim/winerror.h"
#include "shim/winsysinfo.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileNamesLocal {

const size_t cMaxPathUnits = 32767;
const size_t cMaxNameBytes = 255;

std::mutex& CurrentFolderLock()
{
    static std::mutex lock;
    return lock;
}

std::u16string& CurrentFolderValue()
{
    static std::u16string* value = new std::u16string;  // never destroyed: used during exit
    return *value;
}

// The current folder; at first the Windows form of the Linux working folder.
std::u16string CurrentFolder()
{
    std::lock_guard<std::mutex> guard(CurrentFolderLock());
    std::u16string& value = CurrentFolderValue();
    if (value.empty()) {
        char buffer[PATH_MAX + 1] = {};
        const std::string linux = getcwd(buffer, PATH_MAX) ? std::string(buffer) : std::string("/");
        value = ToWindowsPath(linux);
        if (value.size() > 3 && value.back() == u'\\')
            value.pop_back();
    }
    return value;
}

bool IsSeparator(char16_t inUnit)
{
    return inUnit == u'\\' || inUnit == u'/';
}

bool IsDriveLetter(char16_t inUnit)
{
    return (inUnit >= u'A' && inUnit <= u'Z') || (inUnit >= u'a' && inUnit <= u'z');
}

bool HasDrivePrefix(const std::u16string& inPath)
{
    return inPath.size() >= 2 && IsDriveLetter(inPath[0]) && inPath[1] == u':';
}

char16_t UpperDrive(char16_t inLetter)
{
    return (inLetter >= u'a' && inLetter <= u'z') ? static_cast<char16_t>(inLetter - u'a' + u'A') : inLetter;
}

std::vector<std::u16string> SplitNames(const std::u16string& inText)
{
    std::vector<std::u16string> names;
    std::u16string name;
    for (char16_t unit : inText) {
        if (IsSeparator(unit)) {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name += unit;
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

// A root ("C:" or "\\server\share") and its names.
struct SplitPath {
    std::u16string Root;  // "C:" or "\\server\share" ("\\server" when the share is missing)
    bool IsUnc = false;
    std::vector<std::u16string> Names;
    bool TrailingSeparator = false;
};

// Resolves "." and ".." and drops trailing dots and spaces of names.
void NormaliseNames(std::vector<std::u16string>& ioNames)
{
    std::vector<std::u16string> result;
    for (std::u16string name : ioNames) {
        if (name == u".")
            continue;
        if (name == u"..") {
            if (!result.empty())
                result.pop_back();
            continue;
        }
        while (!name.empty() && (name.back() == u'.' || name.back() == u' '))
            name.pop_back();
        if (!name.empty())
            result.push_back(name);
    }
    ioNames.swap(result);
}

// "server\share\name...": the server and the share make a UNC root, the rest
// are the names, as written.
DWORD SplitUnc(const std::u16string& inText, SplitPath& outPath)
{
    std::vector<std::u16string>& outNames = outPath.Names;
    outNames = SplitNames(inText);
    if (outNames.empty())
        return ERROR_BAD_PATHNAME;
    outPath.IsUnc = true;
    outPath.Root = u"\\\\" + outNames[0];
    outNames.erase(outNames.begin());
    if (!outNames.empty()) {
        outPath.Root += u"\\" + outNames[0];
        outNames.erase(outNames.begin());
    }
    return ERROR_SUCCESS;
}

DWORD Split(const std::u16string& inPath, SplitPath& outPath)
{
    if (inPath.empty())
        return ERROR_PATH_NOT_FOUND;
    std::u16string path = inPath;
    for (char16_t& unit : path)
        if (unit == u'/')
            unit = u'\\';
    outPath.TrailingSeparator = path.size() > 1 && path.back() == u'\\';

    // "\\?\C:\..." and "\\?\UNC\server\share\...": taken literally.
    if (path.compare(0, 4, u"\\\\?\\") == 0) {
        std::u16string rest = path.substr(4);
        if (rest.size() >= 4 && (rest[0] == u'U' || rest[0] == u'u') && (rest[1] == u'N' || rest[1] == u'n') &&
            (rest[2] == u'C' || rest[2] == u'c') && rest[3] == u'\\') {
            return SplitUnc(rest.substr(4), outPath);
        }
        if (!HasDrivePrefix(rest) || (rest.size() > 2 && rest[2] != u'\\'))
            return ERROR_INVALID_NAME;
        outPath.Root = rest.substr(0, 2);
        outPath.Names = SplitNames(rest.substr(2));
        return ERROR_SUCCESS;
    }
    // "\\.\C:\...": the device form of a drive path.
    if (path.compare(0, 4, u"\\\\.\\") == 0) {
        std::u16string rest = path.substr(4);
        if (!HasDrivePrefix(rest))
            return ERROR_PATH_NOT_FOUND;
        path = rest;
    }

    std::u16string root;
    std::u16string rest;
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        const DWORD error = SplitUnc(path.substr(2), outPath);
        NormaliseNames(outPath.Names);
        return error;
    }

    std::u16string base;  // the folder a relative path starts from
    if (HasDrivePrefix(path)) {
        root = path.substr(0, 2);
        rest = path.substr(2);
        if (rest.empty() || rest[0] != u'\\') {
            // "C:name": relative to the current folder when it is on that drive.
            const std::u16string current = CurrentFolder();
            if (HasDrivePrefix(current) && UpperDrive(current[0]) == UpperDrive(root[0]))
                base = current.substr(2);
        }
    } else {
        const std::u16string current = CurrentFolder();
        SplitPath currentPath;
        if (Split(current, currentPath) != ERROR_SUCCESS)
            return ERROR_PATH_NOT_FOUND;
        outPath.IsUnc = currentPath.IsUnc;
        root = currentPath.Root;
        rest = path;
        if (path[0] != u'\\') {
            for (const std::u16string& name : currentPath.Names)
                base += u"\\" + name;
        }
    }
    std::vector<std::u16string> names = SplitNames(base + u"\\" + rest);
    NormaliseNames(names);
    outPath.Root = root;
    outPath.Names = names;
    if (!rest.empty() && (rest == u"." || rest == u".." ||
                          (rest.size() >= 2 && rest[rest.size() - 1] == u'.' && rest[rest.size() - 2] == u'\\')))
        outPath.TrailingSeparator = false;
    return ERROR_SUCCESS;
}

std::u16string Join(const SplitPath& inPath)
{
    std::u16string result = inPath.Root;
    if (inPath.Names.empty())
        return inPath.IsUnc ? result + (inPath.TrailingSeparator ? u"\\" : u"") : result + u"\\";
    for (const std::u16string& name : inPath.Names)
        result += u"\\" + name;
    if (inPath.TrailingSeparator)
        result += u'\\';
    return result;
}

bool IsInvalidNameUnit(char16_t inUnit)
{
    return inUnit < 0x20 || inUnit == u'<' || inUnit == u'>' || inUnit == u'"' || inUnit == u'|' ||
           inUnit == u'?' || inUnit == u'*' || inUnit == u':';
}

bool HasCase(const std::u16string& inName)
{
    for (char16_t unit : inName)
        if (unit >= 0x80 || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'))
            return true;
    return false;
}

// Compares an entry's Linux name with an upcased Windows name as
// UpcaseName(WindowsName(name)) == inWanted would, without converting: 1 when
// they are equal, 0 when not, -1 when that takes the full conversion (a
// non-ASCII letter may upcase to an ASCII one). Up to the first non-ASCII
// byte every byte is one UTF-16 unit, so a difference there is final.
int CompareAsciiUpcased(const char* inName, const std::u16string& inWanted)
{
    size_t i = 0;
    for (; inName[i] != '\0'; ++i) {
        const unsigned char byte = static_cast<unsigned char>(inName[i]);
        if (byte >= 0x80)
            return -1;
        const char16_t upper = (byte >= 'a' && byte <= 'z') ? static_cast<char16_t>(byte - 'a' + 'A') : byte;
        if (i >= inWanted.size() || inWanted[i] != upper)
            return 0;
    }
    return i == inWanted.size() ? 1 : 0;
}

// Looks one directory entry up: a symbolic link is found as an entry of its
// own, also when its target is gone (outStat then describes the link, else
// its target). Returns 0, or the errno of the failure.
int StatEntry(const std::string& inPath, struct stat& outStat, bool& outIsLink)
{
    if (lstat(inPath.c_str(), &outStat) != 0)
        return errno;
    outIsLink = S_ISLNK(outStat.st_mode);
    struct stat target;
    if (outIsLink && stat(inPath.c_str(), &target) == 0)
        outStat = target;
    return 0;
}

// The error of a name on the way to an object that is no folder: "path not
// found", but for a link that cannot be followed for another reason than a
// missing target (a loop of links cannot be resolved).
DWORD NotAFolderError(const std::string& inPath, const struct stat& inStat, bool inIsLink)
{
    struct stat target;
    if (!inIsLink || !S_ISLNK(inStat.st_mode) || stat(inPath.c_str(), &target) == 0 || errno == ENOENT ||
        errno == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(errno, true);
}

// Finds the entry inName of the Linux folder inFolder, ignoring case.
// Returns 0, or the errno of the failure (ENOENT when there is no such entry).
int FindEntry(const std::string& inFolder, const std::u16string& inName, std::string& outLinuxName,
              struct stat& outStat, bool& outIsLink)
{
    const std::string exact = ToUtf8(inName);
    const std::string prefix = inFolder == "/" ? inFolder : inFolder + "/";
    const int exactError = StatEntry(prefix + exact, outStat, outIsLink);
    if (exactError == 0) {
        outLinuxName = exact;
        return 0;
    }
    if (exactError != ENOENT)
        return exactError;
    if (!HasCase(inName))
        return ENOENT;
    const std::u16string wanted = UpcaseName(inName);
    // Folders of this many entries or more get an index for the next lookups.
    const size_t cIndexedFolderSize = 64;
    std::vector<std::string> candidates;
    if (FindInFolderIndex(inFolder, wanted, candidates)) {
        // The names in byte order: the first that still exists wins, as in
        // the scan below.
        for (const std::string& candidate : candidates) {
            if (StatEntry(prefix + candidate, outStat, outIsLink) == 0) {
                outLinuxName = candidate;
                return 0;
            }
        }
        return ENOENT;
    }
    FolderListing folder(inFolder.c_str());
    if (!folder)
        return errno;
    bool found = false;
    size_t entries = 0;
    while (dirent* entry = folder.Next()) {
        ++entries;
        // Most names of a folder are ASCII: they are compared in place, since
        // a missing name is looked for in every entry of its folder.
        const int ascii = CompareAsciiUpcased(entry->d_name, wanted);
        if (ascii == 0)
            continue;
        const std::string linuxName = entry->d_name;
        if (linuxName == "." || linuxName == "..")
            continue;
        if (ascii < 0 && UpcaseName(WindowsName(linuxName)) != wanted)
            continue;
        // Several Linux names may match; the first in byte order wins, so the
        // choice does not depend on the folder's order.
        if (found && linuxName >= outLinuxName)
            continue;
        struct stat entryStat;
        bool entryIsLink = false;
        if (StatEntry(prefix + linuxName, entryStat, entryIsLink) != 0)
            continue;
        outLinuxName = linuxName;
        outStat = entryStat;
        outIsLink = entryIsLink;
        found = true;
    }
    if (entries >= cIndexedFolderSize)
        IndexFolder(inFolder);
    return found ? 0 : ENOENT;
}

std::string TrimmedFolder(const std::string& inFolder)
{
    std::string folder = inFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

DWORD FindShare(const std::vector<std::u16string>& inNames, std::string& outFolder);

// The Linux folder and canonical root of a volume.
DWORD FindVolume(const SplitPath& inPath, std::string& outFolder, std::u16string& outRoot)
{
    if (!inPath.IsUnc) {
        const char letter = static_cast<char>(UpperDrive(inPath.Root[0]));
        outRoot = std::u16string(1, static_cast<char16_t>(letter)) + u":\\";
        for (const Drive& drive : GetSettings().Drives) {
            if (drive.Letter != letter)
                continue;
            // A drive in the user's default root is only where that root is
            // the user's own (another user may have made it first), and is
            // reached through the root's folder held. A drive's folder
            // below the root is used only where it is one the layer may
            // trust (SharedFolders::CheckBelowRoot): another user's folder,
            // or a link, in its place is refused with its text.
            const bool belowRoot = LiesBelowRoot(drive.LinuxFolder);
            bool rootMissing = false;
            const auto find = [&]() -> DWORD {
                outFolder = TrimmedFolder(drive.LinuxFolder);
                const DWORD refused = SharedFolders::ReachRoot(outFolder, false, &rootMissing);
                if (refused != ERROR_SUCCESS)
                    return refused;
                // A drive in a default root that could not be opened is
                // missing: it is not looked up by its name.
                if (rootMissing)
                    return ERROR_PATH_NOT_FOUND;
                if (belowRoot)
                    return SharedFolders::CheckBelowRoot(outFolder.c_str());
                struct stat folderStat;
                return stat(outFolder.c_str(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode) ? ERROR_SUCCESS
                                                                                                 : ERROR_PATH_NOT_FOUND;
            };
            DWORD found = find();
            if (found == ERROR_PATH_NOT_FOUND && drive.Letter == 'C' && belowRoot) {
                // C:\ is always there on Windows: a fresh machine's is made
                // at its first call, as the other first calls make it.
                const DWORD made = MakeSystemDrive();
                if (made != ERROR_SUCCESS)
                    return made;
                found = find();
            }
            return found == ERROR_UNTRUSTED_MOUNT_POINT || found == ERROR_SUCCESS ? found : DWORD(ERROR_PATH_NOT_FOUND);
        }
        // A drive connected to a network share is that share.
        for (const NetworkDrive& drive : GetSettings().NetworkDrives) {
            if (drive.Letter != letter)
                continue;
            const std::vector<std::u16string> parts = SplitNames(ToUtf16(drive.RemoteName));
            const DWORD error = FindShare(parts, outFolder);
            return error == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
        }
        return ERROR_PATH_NOT_FOUND;
    }
    const DWORD error = FindShare(SplitNames(inPath.Root), outFolder);
    if (error == ERROR_SUCCESS)
        outRoot = inPath.Root + u"\\";
    return error;
}

// The Linux folder of the share "\\server\share" (its two names).
DWORD FindShare(const std::vector<std::u16string>& inNames, std::string& outFolder)
{
    if (inNames.size() < 2)
        return ERROR_BAD_NETPATH;
    std::string servers = TrimmedFolder(GetSettings().RootFolder) + "/unc";
    DWORD refused = SharedFolders::ReachRoot(servers);
    // The servers' folder is one the layer uses below its root, as a
    // drive's folder is.
    if (refused == ERROR_SUCCESS)
        refused = SharedFolders::CheckBelowRoot(servers.c_str());
    if (refused == ERROR_UNTRUSTED_MOUNT_POINT)
        return refused;
    std::string serverName;
    std::string shareName;
    struct stat found;
    bool link = false;
    if (FindEntry(servers, inNames[0], serverName, found, link) != 0 || !S_ISDIR(found.st_mode))
        return ERROR_BAD_NETPATH;
    if (FindEntry(servers + "/" + serverName, inNames[1], shareName, found, link) != 0 || !S_ISDIR(found.st_mode))
        return ERROR_BAD_NET_NAME;
    outFolder = servers + "/" + serverName + "/" + shareName;
    return ERROR_SUCCESS;
}

// Splits "name:stream[:$DATA]" of the last name.
DWORD SplitStream(std::u16string& ioName, std::string& outStream, bool& outHasStream)
{
    const size_t colon = ioName.find(u':');
    outHasStream = false;
    if (colon == std::u16string::npos)
        return ERROR_SUCCESS;
    std::u16string stream = ioName.substr(colon + 1);
    ioName.erase(colon);
    if (ioName.empty())
        return ERROR_INVALID_NAME;
    const size_t typeColon = stream.find(u':');
    if (typeColon != std::u16string::npos) {
        if (UpcaseName(stream.substr(typeColon + 1)) != u"$DATA")
            return ERROR_INVALID_NAME;
        stream.erase(typeColon);
    }
    for (char16_t unit : stream)
        if (unit < 0x20 || unit == u'\\' || unit == u'/' || unit == u':')
            return ERROR_INVALID_NAME;
    if (stream.empty())
        return ERROR_SUCCESS;  // "name::$DATA" is the main data
    outStream = ToUtf8(stream);
    outHasStream = true;
    return ERROR_SUCCESS;
}

DWORD CopyToBuffer(const std::u16string& inText, LPWSTR outBuffer, DWORD inBufferLength)
{
    if (outBuffer && inBufferLength > inText.size()) {
        std::copy(inText.begin(), inText.end(), outBuffer);
        outBuffer[inText.size()] = 0;
        return static_cast<DWORD>(inText.size());
    }
    return static_cast<DWORD>(inText.size() + 1);
}

}  // namespace FileNamesLocal

bool IsNetworkDrive(char16_t inLetter)
{
    const char letter = static_cast<char>(FileNamesLocal::UpperDrive(inLetter));
    for (const Drive& drive : GetSettings().Drives)
        if (drive.Letter == letter)
            return false;
    for (const NetworkDrive& drive : GetSettings().NetworkDrives)
        if (drive.Letter == letter)
            return true;
    return false;
}

std::u16string WindowsName(const std::string& inLinuxName)
{
    return ToUtf16(inLinuxName);
}

std::u16string UpcaseName(const std::u16string& inName)
{
    std::u16string result = inName;
    for (char16_t& unit : result) {
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z')
                unit = static_cast<char16_t>(unit - u'a' + u'A');
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            const UChar32 mapped = u_toupper(unit);
            if (mapped <= 0xFFFF)
                unit = static_cast<char16_t>(mapped);
        }
    }
    return result;
}

bool SameNameIgnoringCase(const std::u16string& inFirst, const std::u16string& inSecond)
{
    return inFirst.size() == inSecond.size() && UpcaseName(inFirst) == UpcaseName(inSecond);
}

DWORD FullPathName(const std::u16string& inPath, std::u16string& outFullPath)
{
    FileNamesLocal::SplitPath split;
    const DWORD error = FileNamesLocal::Split(inPath, split);
    if (error != ERROR_SUCCESS)
        return error;
    outFullPath = FileNamesLocal::Join(split);
    if (outFullPath.size() > FileNamesLocal::cMaxPathUnits)
        return ERROR_FILENAME_EXCED_RANGE;
    return ERROR_SUCCESS;
}

int FindEntry(const std::string& inFolder, const std::u16string& inName, std::string& outLinuxName,
              struct stat& outStat)
{
    bool link = false;
    return FileNamesLocal::FindEntry(inFolder, inName, outLinuxName, outStat, link);
}

DWORD ResolvePath(LPCWSTR inPath, PathInfo& outInfo)
{
    if (!inPath)
        return ERROR_INVALID_PARAMETER;
    const std::u16string path(inPath);
    if (path.size() > FileNamesLocal::cMaxPathUnits)
        return ERROR_FILENAME_EXCED_RANGE;
    FileNamesLocal::SplitPath split;
    DWORD error = FileNamesLocal::Split(path, split);
    if (error != ERROR_SUCCESS)
        return error;
    outInfo = PathInfo();
    outInfo.FullPath = FileNamesLocal::Join(split);
    outInfo.TrailingSeparator = split.TrailingSeparator;
    error = FileNamesLocal::FindVolume(split, outInfo.VolumeFolder, outInfo.VolumeRoot);
    if (error != ERROR_SUCCESS)
        return error;

    std::vector<std::u16string>& names = split.Names;
    for (size_t i = 0; i < names.size(); ++i) {
        std::u16string& name = names[i];
        const bool last = i + 1 == names.size();
        if (last) {
            error = FileNamesLocal::SplitStream(name, outInfo.StreamName, outInfo.HasStream);
            if (error != ERROR_SUCCESS)
                return error;
        }
        for (char16_t unit : name)
            if (FileNamesLocal::IsInvalidNameUnit(unit))
                return ERROR_INVALID_NAME;
        if (ToUtf8(name).size() > FileNamesLocal::cMaxNameBytes)
            return ERROR_FILENAME_EXCED_RANGE;
    }

    std::string folder = outInfo.VolumeFolder;
    auto child = [](const std::string& inFolder, const std::string& inName) {
        return inFolder == "/" ? "/" + inName : inFolder + "/" + inName;
    };
    if (names.empty()) {
        outInfo.IsVolumeRoot = true;
        outInfo.LinuxPath = folder;
        outInfo.ParentLinuxPath = folder;
        outInfo.Exists = stat(folder.c_str(), &outInfo.Stat) == 0;
        return outInfo.Exists ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
    }
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        std::string linuxName;
        struct stat entryStat;
        bool entryIsLink = false;
        const int failure = FileNamesLocal::FindEntry(folder, names[i], linuxName, entryStat, entryIsLink);
        if (failure != 0)
            return failure == ENOENT || failure == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(failure, true);
        if (!S_ISDIR(entryStat.st_mode))
            return FileNamesLocal::NotAFolderError(child(folder, linuxName), entryStat, entryIsLink);
        folder = child(folder, linuxName);
    }
    outInfo.ParentLinuxPath = folder;
    std::string linuxName;
    const int failure = FileNamesLocal::FindEntry(folder, names.back(), linuxName, outInfo.Stat, outInfo.IsLink);
    if (failure == 0) {
        outInfo.Exists = true;
        outInfo.LinuxPath = child(folder, linuxName);
        if (outInfo.TrailingSeparator && !S_ISDIR(outInfo.Stat.st_mode))
            return ERROR_INVALID_NAME;
        return ERROR_SUCCESS;
    }
    if (failure != ENOENT)
        return failure == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(failure, true);
    outInfo.LinuxPath = child(folder, ToUtf8(names.back()));
    return ERROR_SUCCESS;
}

DWORD ErrorFromErrno(int inErrno, bool inMissingMeansPath)
{
    switch (inErrno) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return inMissingMeansPath ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

BOOL Fail(DWORD inError)
{
    SetLastError(inError);
    return FALSE;
}

bool LiesBelowRoot(const std::string& inFolder)
{
    const std::string root = FileNamesLocal::TrimmedFolder(GetSettings().RootFolder);
    return !root.empty() && inFolder.size() > root.size() && inFolder.compare(0, root.size(), root) == 0 &&
           (inFolder[root.size()] == '/' || root == "/");
}

}  // namespace FileSystem

DWORD MapWindowsPath(const std::u16string& inPath, WindowsPathMapping& outMapping)
{
    FileSystem::PathInfo info;
    const DWORD error = FileSystem::ResolvePath(inPath.c_str(), info);
    if (error == ERROR_SUCCESS) {
        if (info.HasStream)
            return ERROR_INVALID_NAME;
        outMapping.FullPath = info.FullPath;
        outMapping.VolumeRoot = info.VolumeRoot;
        outMapping.VolumeFolder = info.VolumeFolder;
        outMapping.LinuxPath = info.LinuxPath;
        outMapping.Exists = info.Exists;
        outMapping.IsVolumeRoot = info.IsVolumeRoot;
        return ERROR_SUCCESS;
    }
    if (error != ERROR_PATH_NOT_FOUND)
        return error;
    // A folder along the path is missing: map its parent, then add the name.
    std::u16string fullPath;
    if (FileSystem::FullPathName(inPath, fullPath) != ERROR_SUCCESS)
        return error;
    while (fullPath.size() > 3 && fullPath.back() == u'\\')
        fullPath.pop_back();
    const size_t separator = fullPath.rfind(u'\\');
    if (separator == std::u16string::npos || separator + 1 >= fullPath.size() || separator < 2)
        return error;
    std::u16string parent = fullPath.substr(0, separator);
    if (parent.size() == 2 && parent[1] == u':')
        parent += u'\\';
    if (parent.size() >= fullPath.size())
        return error;
    const DWORD parentError = MapWindowsPath(parent, outMapping);
    if (parentError != ERROR_SUCCESS)
        return parentError;
    const std::string name = ToUtf8(fullPath.substr(separator + 1));
    outMapping.LinuxPath = outMapping.LinuxPath == "/" ? "/" + name : outMapping.LinuxPath + "/" + name;
    outMapping.FullPath = fullPath;
    outMapping.Exists = false;
    outMapping.IsVolumeRoot = false;
    return ERROR_SUCCESS;
}

std::string UncShareFolder(const std::string& inServer, const std::string& inShare)
{
    return FileSystem::FileNamesLocal::TrimmedFolder(GetSettings().RootFolder) + "/unc/" + inServer + "/" + inShare;
}

}  // namespace Win32Shim

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (!lpFileName)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    const std::u16string path(lpFileName);
    std::u16string full;
    if (path.compare(0, 4, u"\\\\?\\") == 0) {
        full = path;  // the long-path form is not normalised
    } else {
        const DWORD error = Win32Shim::FileSystem::FullPathName(path, full);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return 0;
        }
    }
    const DWORD result = Win32Shim::FileSystem::FileNamesLocal::CopyToBuffer(full, lpBuffer, nBufferLength);
    if (lpFilePart && result == full.size()) {
        const size_t separator = full.find_last_of(u'\\');
        *lpFilePart = (separator == std::u16string::npos || separator + 1 == full.size())
                          ? nullptr
                          : lpBuffer + separator + 1;
    }
    return result;
}

// Short and long names are the same here: both give the path as it was
// given once it names an existing object.
static DWORD SameNameOfExistingPath(LPCWSTR inPath, LPWSTR outBuffer, DWORD inBufferLength)
{
    if (!inPath)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(inPath, info);
    if (error == ERROR_SUCCESS && !info.Exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    const std::u16string path(inPath);  // copied first: the buffers may be the same
    return Win32Shim::FileSystem::FileNamesLocal::CopyToBuffer(path, outBuffer, inBufferLength);
}

DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer)
{
    return SameNameOfExistingPath(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer)
{
    return SameNameOfExistingPath(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    const std::u16string current = Win32Shim::FileSystem::FileNamesLocal::CurrentFolder();
    SetLastError(ERROR_SUCCESS);
    return Win32Shim::FileSystem::FileNamesLocal::CopyToBuffer(current, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName)
{
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(lpPathName, info);
    if (error == ERROR_SUCCESS && (!info.Exists || info.HasStream))
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && !S_ISDIR(info.Stat.st_mode))
        error = ERROR_DIRECTORY;
    if (error != ERROR_SUCCESS)
        return Win32Shim::FileSystem::Fail(error);
    std::u16string folder = info.FullPath;
    if (folder.size() > info.VolumeRoot.size() && folder.back() == u'\\')
        folder.pop_back();
    if (info.IsVolumeRoot)
        folder = info.VolumeRoot;
    std::lock_guard<std::mutex> guard(Win32Shim::FileSystem::FileNamesLocal::CurrentFolderLock());
    Win32Shim::FileSystem::FileNamesLocal::CurrentFolderValue() = folder;
    return TRUE;
}

DWORD WINAPI SearchPathW(LPCWSTR lpPath, LPCWSTR lpFileName, LPCWSTR lpExtension, DWORD nBufferLength,
                         LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = lpFileName;
    const size_t leaf = name.find_last_of(u"\\/");
    const bool hasExtension = name.find(u'.', leaf == std::u16string::npos ? 0 : leaf + 1) != std::u16string::npos;
    if (lpExtension && !hasExtension)
        name += lpExtension;

    // The folders: those of lpPath (separated by ';'), else the current
    // folder, the system folder and the Windows folder.
    std::vector<std::u16string> folders;
    if (lpPath) {
        std::u16string folder;
        for (const WCHAR* unit = lpPath;; ++unit) {
            if (*unit == u';' || *unit == 0) {
                if (!folder.empty())
                    folders.push_back(folder);
                folder.clear();
                if (*unit == 0)
                    break;
            } else {
                folder += *unit;
            }
        }
    } else {
        WCHAR buffer[MAX_PATH + 1] = {};
        folders.push_back(u".");
        if (GetSystemDirectoryW(buffer, MAX_PATH))
            folders.push_back(buffer);
        if (GetWindowsDirectoryW(buffer, MAX_PATH))
            folders.push_back(buffer);
    }
    const bool absolute = (name.size() >= 2 && name[1] == u':') || (!name.empty() && (name[0] == u'\\' || name[0] == u'/'));
    if (absolute)
        folders.assign(1, std::u16string());
    for (const std::u16string& folder : folders) {
        std::u16string candidate = folder;
        if (!candidate.empty() && candidate.back() != u'\\' && candidate.back() != u'/')
            candidate += u'\\';
        candidate += name;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        return GetFullPathNameW(candidate.c_str(), nBufferLength, lpBuffer, lpFilePart);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}
