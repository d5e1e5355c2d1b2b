// The file handler's queries over files and folders: counts, lists, sizes,
// searches, access tests, permissions, free space and size texts.
//
// The walks are breadth first over one growing list (a folder's entries are
// appended at the end, unsorted). Walks that follow links to folders keep
// the canonical paths of the folders they entered, so a link back to an
// ancestor does not make them run for ever.
#include <windows.h>

#include <QFile>
#include <QSet>

#include "qtbridge/FileHandler.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerQueriesLocal {

// Hidden and system entries are not asked for, so walks with this filter pass over them and do not
// go into hidden folders; getByteCount uses a wider filter of its own.
const QDir::Filters cWalkFilter = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

// A breadth-first walk: Next gives the entries in walk order; Enter appends
// a folder's entries (each folder once, by its canonical path).
class Walk {
public:
    explicit Walk(QDir::Filters inFilters) : fFilters(inFilters) {}
    // Queues an item without listing it, so the caller gets the start item itself as the first
    // entry; a walk begun with Enter yields only what lies below the start.
    void Add(const QFileInfo& inInfo) { fList.append(inInfo); }
    void Enter(const QFileInfo& inFolder)
    {
        const QString canonical = inFolder.canonicalFilePath();
        // The canonical path is empty when the folder cannot be resolved. An empty path is not
        // taken as a sign of an earlier visit, or unrelated folders would pass for one another.
        if (!canonical.isEmpty() && fEntered.contains(canonical))
            return;
        fEntered.insert(canonical);
        fList.append(FileHandlerNative::entryInfoList(QDir(inFolder.absoluteFilePath()), fFilters));
    }
    bool AtEnd() const { return fPosition >= fList.size(); }
    // Needs AtEnd() to be false. The entry is returned as a copy because callers go on to call
    // Enter, which can reallocate the list and would leave a reference dangling.
    QFileInfo Next() { return fList.at(fPosition++); }

private:
    QDir::Filters fFilters;
    QFileInfoList fList;
    int fPosition = 0;
    QSet<QString> fEntered;
};

// The start folder itself is not tested against the pattern. Matches come in walk order, so a
// shallow one precedes a deeper one, and inFirstOnly returns the first of them without walking on.
QStringList searchByWildcard(const QString& inFolder, const QString& inPattern, bool inFirstOnly)
{
    QStringList result;
    // Used with exactMatch below, so the pattern must cover the whole name whatever the letter
    // case: "*.txt" takes "A.TXT" but not "a.txt.bak".
    const QRegExp expression(inPattern, Qt::CaseInsensitive, QRegExp::Wildcard);
    const QFileInfo folder(inFolder);
    if (!QDir(inFolder).exists())
        return result;
    Walk walk(cWalkFilter);
    walk.Enter(folder);
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        if (expression.exactMatch(entry.fileName())) {
            result.append(entry.absoluteFilePath());
            if (inFirstOnly)
                return result;
        }
        // A folder that matched is still entered, so matches inside it are found too. isDir()
        // follows links, which makes Walk's record of entered folders the guard against endless
        // loops here.
        if (entry.isDir())
            walk.Enter(entry);
    }
    return result;
}

}  // namespace FileHandlerQueriesLocal

using namespace FileHandlerQueriesLocal;

// outOk must not be null. An empty array comes back both for an empty file and for one that cannot
// be opened; only outOk tells the two apart.
QByteArray FileHandler::readFile(const QString& inPath, bool* outOk)
{
    *outOk = true;
    QFile file(inPath);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    *outOk = false;
    LogAssert(file.errorString(), QStringLiteral("FileHandler::readFile"));
    return QByteArray();
}

// The start item counts as well: a folder that holds two files gives 3, a single file gives 1.
int FileHandler::countFolderItems(const QString& inPath)
{
    int count = 0;
    Walk walk(cWalkFilter);
    walk.Add(QFileInfo(inPath));
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        ++count;
        // A link to a folder adds one to the count, but what its target holds is left out.
        if (entry.isDir() && !entry.isSymLink())
            walk.Enter(entry);
    }
    return count;
}

// Tries to open each file found for reading and stops at the first that refuses. Folders are only
// walked through, and links to folders are not followed.
bool FileHandler::checkAccess(const QString& inPath)
{
    Walk walk(cWalkFilter);
    walk.Add(QFileInfo(inPath));
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        if (entry.isFile()) {
            // A successful open need not reset the thread's last error, so it is cleared first;
            // otherwise a stale code from an earlier call would be read below as a failure.
            SetLastError(ERROR_SUCCESS);
            // Sharing only for reading makes the open fail while another process holds the file
            // open for writing, so such a file counts as not accessible. Other readers do not
            // disturb it as long as they share reading themselves.
            const HANDLE file =
                CreateFileW(FileHandlerNative::units(longFileName(entry.absoluteFilePath())).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return false;
            // Read before CloseHandle, which may change the last error.
            const DWORD error = GetLastError();
            CloseHandle(file);
            if (error != ERROR_SUCCESS)
                return false;
        } else if (entry.isDir() && !entry.isSymLink()) {
            walk.Enter(entry);
        }
    }
    return true;
}

// Counts files at every depth and leaves folders out of the number. A missing path gives 0.
int FileHandler::getFileCount(const QString& inPath)
{
    const QFileInfo info(inPath);
    if (info.isFile())
        return 1;
    if (!info.exists())
        return 0;
    int count = 0;
    Walk walk(cWalkFilter);
    walk.Enter(info);
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        if (entry.isFile())
            ++count;
        else
            walk.Enter(entry);
    }
    return count;
}

QStringList FileHandler::getFileList(const QString& inPath, bool inFiles, bool inFolders, bool inRelative)
{
    // The extra one stands for the separator after the folder: with "C:/data" (7 characters) the
    // prefix is 8, and "C:/data/sub/a.txt" becomes "sub/a.txt". The cut goes by length alone, so
    // relative results need an absolute inPath with no separator at its end.
    const int prefixLength = inPath.size() + 1;
    const QFileInfo info(inPath);
    QStringList result;
    if (info.isFile()) {
        if (inFiles)
            result.append(ConvertPath(inRelative ? info.fileName() : inPath));
        return result;
    }
    if (!info.exists())
        return result;
    Walk walk(cWalkFilter);
    walk.Enter(info);
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        const QString path = inRelative ? entry.absoluteFilePath().mid(prefixLength) : entry.absoluteFilePath();
        if (entry.isFile()) {
            if (inFiles)
                result.append(path);
        } else {
            // The folder is appended before it is entered, so it comes ahead of its contents in
            // the result.
            if (inFolders)
                result.append(path);
            walk.Enter(entry);
        }
    }
    return result;
}

// Counts direct entries only, but folders as well as files: two files and one subfolder give 3.
int FileHandler::getTopLevelFileCount(const QString& inPath)
{
    const QFileInfo info(inPath);
    if (info.isFile())
        return 1;
    if (!info.exists())
        return 0;
    return FileHandlerNative::entryInfoList(QDir(inPath), cWalkFilter).size();
}

uint64_t FileHandler::getFreeSpace(const QString& inPath)
{
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExW(FileHandlerNative::units(inPath).c_str(), &available, nullptr, nullptr))
        return available.QuadPart;
    // The largest value marks a failed query. It passes any "is there enough room" comparison, so
    // a caller that must know of the failure has to test for it.
    return ~uint64_t(0);
}

// inWithCompanion matters only when inPath is a file. In a folder, names beginning with "._" are
// listed like other files and their sizes are in the total already.
int64_t FileHandler::getByteCount(const QString& inPath, bool inWithCompanion)
{
    const QFileInfo info(inPath);
    if (info.isFile())
        return info.size() + (inWithCompanion ? getDotUnderscoreByteCount(inPath) : 0);
    if (!info.exists())
        return 0;
    int64_t total = 0;
    // Hidden and system entries occupy space too, so this total can cover files that getFileCount
    // does not count.
    Walk walk(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    walk.Enter(info);
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        if (entry.isFile())
            total += entry.size();
        else
            walk.Enter(entry);
    }
    return total;
}

int64_t FileHandler::getDotUnderscoreByteCount(const QString& inPath)
{
    const QString companion = companionOf(inPath);
    if (companion.isEmpty())
        return 0;
    const QFileInfo info(companion);
    return info.exists() ? info.size() : 0;
}

// Folders match as well as files, in any letter case. The walk is breadth first, so the match
// returned is one of the least deep.
QString FileHandler::findFile(const QString& inFolder, const QString& inName)
{
    if (!QDir(inFolder).exists())
        return QString();
    const QString wanted = inName.toLower();
    Walk walk(cWalkFilter);
    walk.Enter(QFileInfo(inFolder));
    while (!walk.AtEnd()) {
        const QFileInfo entry = walk.Next();
        if (entry.fileName().toLower() == wanted)
            return entry.absoluteFilePath();
        if (entry.isDir())
            walk.Enter(entry);
    }
    return QString();
}

QString FileHandler::findFileByWildcard(const QString& inFolder, const QString& inPattern)
{
    const QStringList found = searchByWildcard(inFolder, inPattern, true);
    return found.isEmpty() ? QString() : found.first();
}

QStringList FileHandler::findFilesByWildcard(const QString& inFolder, const QString& inPattern)
{
    return searchByWildcard(inFolder, inPattern, false);
}

// Matches files only, and looks at a folder's own files before its subfolders. A limit of 0 or
// less means no limit. With a limit of 1 and inDepth 0, the start folder and its direct subfolders
// are searched: the subfolders run at depth 1, and 1 < 1 stops them from going further.
QString FileHandler::findFileDepthFirst(const QString& inFolder, const QString& inName, int inMaximumDepth,
                                        int inDepth)
{
    const QDir folder(inFolder);
    if (!folder.exists())
        return QString();
    const QString wanted = inName.toLower();
    for (const QFileInfo& file : FileHandlerNative::entryInfoList(folder, QDir::Files))
        if (file.fileName().toLower() == wanted)
            return file.absoluteFilePath();
    // A link back to an ancestor would repeat the search for ever without a
    // depth limit: links to folders are followed only with one.
    if (inMaximumDepth <= 0 || inDepth < inMaximumDepth) {
        for (const QFileInfo& sub : FileHandlerNative::entryInfoList(folder, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (inMaximumDepth <= 0 && sub.isSymLink())
                continue;
            const QString found = findFileDepthFirst(sub.absoluteFilePath(), inName, inMaximumDepth, inDepth + 1);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

// Works from the contents up to the folder itself. A failure makes the result false but does not
// stop the rest from being tried.
bool FileHandler::setRWPermissions(const QString& inPath)
{
    if (!FileHandlerNative::presentOrLink(inPath))
        return false;
    bool ok = true;
    const QFileInfo info(inPath);
    // The recursive call stands before "&& ok" on purpose: the other way round, the first failure
    // would skip all remaining entries.
    if (info.isDir() && !info.isSymLink())
        for (const QFileInfo& entry :
             FileHandlerNative::entryInfoList(QDir(inPath), QDir::AllEntries | QDir::NoDotAndDotDot))
            ok = setRWPermissions(entry.absoluteFilePath()) && ok;
    QString error;
    // Added to the present permissions, so none is taken away. WriteUser is what makes
    // setPermissions clear the read-only attribute.
    const QFileDevice::Permissions wanted =
        FileHandlerNative::permissions(info) | QFileDevice::ReadUser | QFileDevice::WriteUser;
    return FileHandlerNative::setPermissions(inPath, wanted, error) && ok;
}

bool FileHandler::hasDiskInDrive(const QString& inRoot)
{
    if (GetDriveTypeW(FileHandlerNative::units(inRoot).c_str()) != DRIVE_CDROM)
        return true;
    // Keeps Windows from showing its "insert a disk" box when the drive is empty. The mode belongs
    // to the whole process, so the previous one is put back right after the query.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    char volumeName[100] = {};
    char fileSystemName[100] = {};
    DWORD maximumComponentLength = 0;
    DWORD flags = 0;
    const QByteArray root = inRoot.toUtf8();
    // Only success or failure counts: the volume can be read just when a readable disk is in. The
    // names and flags are not used.
    const BOOL ok = GetVolumeInformationA(root.constData(), volumeName, sizeof(volumeName), nullptr,
                                          &maximumComponentLength, &flags, fileSystemName, sizeof(fileSystemName));
    SetErrorMode(previous);
    return ok != 0;
}

// Moves to the next unit once the value would round to 2000: 1536 stays "1536 bytes", 2048 becomes
// "2 KB", and 5000000 passes 4882.8 KB to become "4.77 MB".
QString FileHandler::formatSize(int64_t inSize)
{
    double x = static_cast<double>(inSize);
    if (x < 1999.5)
        return QStringLiteral("%1 bytes").arg(x, 0, 'g');
    static const char* const cUnits[] = {"KB", "MB", "GB", "TB"};
    for (const char* unit : cUnits) {
        x /= 1024.0;
        // Three significant digits do up to 999; from 999.5 on a fourth is needed, since 'g' with
        // three would print 1500 as "1.5e+03".
        if (x < 1999.5)
            return QStringLiteral("%1 %2").arg(x, 0, 'g', x >= 999.5 ? 4 : 3).arg(QLatin1String(unit));
    }
    // Reached from 1999.5 TB up, after all four divisions. Fixed notation without decimals keeps
    // large values free of an exponent.
    return QStringLiteral("%1 TB").arg(x, 0, 'f', 0);
}

}  // namespace Orlavex
