// The Windows namespace over the drive map: "C:\dir\file" is a Linux path
// below the folder of drive C:.
#include "shim/Win32Shim.h"

#include <algorithm>

#include "AsciiCase.h"
#include "FileSystem.h"
#include "HeldRoot.h"
#include "SharedFolders.h"

namespace Win32Shim {

namespace {

const Drive* FindDrive(char inLetter)
{
    const char letter = AsciiUpper(inLetter);
    for (const Drive& drive : GetSettings().Drives)
        if (drive.Letter == letter)
            return &drive;
    return nullptr;
}

}  // namespace

bool ToLinuxPath(const std::u16string& inWindowsPath, std::string& outLinuxPath)
{
    std::u16string path = inWindowsPath;
    for (char16_t& unit : path)
        if (unit == u'/')
            unit = u'\\';
    // Long-path prefix: "\\?\C:\..." is the plain drive path.
    if (path.compare(0, 4, u"\\\\?\\") == 0 && path.compare(0, 8, u"\\\\?\\UNC\\") != 0)
        path.erase(0, 4);
    if (path.size() < 2 || path[1] != u':' || path[0] > 0x7F)
        return false;
    const Drive* drive = FindDrive(static_cast<char>(path[0]));
    if (!drive)
        return false;
    std::string root = drive->LinuxFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // A drive in the user's default root is reached through the root's
    // folder held, and not where the root is not hers.
    if (SharedFolders::ReachRoot(root) != ERROR_SUCCESS)
        return false;
    // Names of existing folders and files are found as the layer finds them,
    // ignoring case ("System32" reaches a stored "system32"); from the first
    // missing one on the names are taken as given.
    std::string result = root == "/" ? std::string() : root;
    bool resolving = true;
    size_t start = 2;
    if (start < path.size() && path[start] == u'\\')
        ++start;
    for (;;) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const std::u16string name = path.substr(start, end - start);
        std::string linuxName = ToUtf8(name);
        if (resolving && !name.empty()) {
            std::string stored;
            struct stat found;
            if (FileSystem::FindEntry(result.empty() ? "/" : result, name, stored, found) == 0)
                linuxName = stored;
            else
                resolving = false;
        }
        result += '/' + linuxName;
        if (end == path.size())
            break;
        start = end + 1;
    }
    outLinuxPath = result;
    return true;
}

std::u16string ToWindowsPath(const std::string& inPath)
{
    // A path through the user's default root held, as the settings spell it.
    const std::string linuxPath = HeldRoot::ShownPath(inPath);
    const Drive* best = nullptr;
    size_t bestLength = 0;
    for (const Drive& drive : GetSettings().Drives) {
        std::string root = drive.LinuxFolder;
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        const bool matches = root == "/" ||
            (linuxPath.compare(0, root.size(), root) == 0 &&
             (linuxPath.size() == root.size() || linuxPath[root.size()] == '/'));
        const size_t length = root == "/" ? 0 : root.size();
        if (matches && (!best || length > bestLength)) {
            best = &drive;
            bestLength = length;
        }
    }
    if (!best)
        return ToUtf16(linuxPath);
    std::string rest = linuxPath.substr(bestLength);
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    if (rest.empty())
        rest = "\\";
    std::u16string result;
    result += static_cast<char16_t>(best->Letter);
    result += u':';
    return result + ToUtf16(rest);
}

}  // namespace Win32Shim
