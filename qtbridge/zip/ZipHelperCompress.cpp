// Compressing a file, a folder or a folder's content into an archive.
#include <QRegExp>

#include "qtbridge/ILogInterface.h"
#include "qtbridge/zip/ZipArchiveEnd.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"


namespace {

const int cCompressBufferSize = 16384;
const char* const cAddFilesContext = "ZipHelper::addFilesToZip";
// Content of this size or more needs zip64 entries.
const int64_t cZip64Limit = 0xFFFFFFFFLL;

}  // namespace

bool ZipHelper::compressItem(const QString& inItem, const QString& inArchive, bool inEncrypt,
                             const QString& inPassword, int inLevel, const QString& inRootName, bool inUtf8Names)
{
    const QFileInfo item(inItem);
    if (!item.exists()) {
        log_assert(QStringLiteral("Item doesn't exist: ") + inItem, "ZipHelper::compressItem");
        return false;
    }
    if (item.isDir()) {
        const bool zip64 = getDirSize(inItem) >= cZip64Limit;
        return addDirToZip(inItem, inArchive, inEncrypt, inPassword, inLevel, false, inRootName, inUtf8Names, zip64);
    }
    const bool zip64 = item.size() >= cZip64Limit;
    return addFilesToZip(QFileInfoList{item}, inArchive, item.absoluteDir(), inEncrypt, inPassword, inLevel,
                         inRootName, inUtf8Names, zip64);
}

bool ZipHelper::compressFolderContents(const QString& inFolder, const QString& inArchive, bool inEncrypt,
                                       const QString& inPassword, int inLevel, bool inUtf8Names)
{
    if (!QFileInfo(inFolder).isDir()) {
        log_assert(QStringLiteral("Folder doesn't exist: ") + inFolder, "ZipHelper::compressFolderContents");
        return false;
    }
    const bool zip64 = getDirSize(inFolder) >= cZip64Limit;
    return addDirToZip(inFolder, inArchive, inEncrypt, inPassword, inLevel, true, QString(), inUtf8Names, zip64);
}

bool ZipHelper::addDirToZip(const QString& inFolder, const QString& inArchive, bool inEncrypt,
                            const QString& inPassword, int inLevel, bool inContentsOnly, const QString& inRootName,
                            bool inUtf8Names, bool inZip64)
{
    QFileInfoList items = getItemsBelow(inFolder);
    const QFileInfo folder(inFolder);
    if (inContentsOnly)
        return addFilesToZip(items, inArchive, QDir(folder.absoluteFilePath()), inEncrypt, inPassword, inLevel,
                             QString(), inUtf8Names, inZip64);
    items.prepend(folder);
    return addFilesToZip(items, inArchive, folder.absoluteDir(), inEncrypt, inPassword, inLevel, inRootName,
                         inUtf8Names, inZip64);
}

bool ZipHelper::addFilesToZip(const QFileInfoList& inItems, const QString& inArchive, const QDir& inBase,
                              bool inEncrypt, const QString& inPassword, int inLevel, const QString& inRootName,
                              bool inUtf8Names, bool inZip64)
{
    QByteArray buffer(cCompressBufferSize, '\0');
    QString archiveName = inArchive;
    if (!archiveName.contains('.'))
        archiveName += QStringLiteral(".zip");
    const int mode = QFileInfo::exists(archiveName) ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE;
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    const QByteArray archivePath = toChar(windowsPath(archiveName));
    const QByteArray comment = mode == APPEND_STATUS_ADDINZIP ? Orlavex::ZipArchiveComment(archivePath) : QByteArray();
    zipFile archive = zipOpen2_64(archivePath.constData(), mode, nullptr, &functions);
    bool failed = archive == nullptr;
    if (failed)
        log_assert(QStringLiteral("Error opening file: ") + archiveName, cAddFilesContext);

    const QByteArray password = passwordBytes(inPassword);
    for (int i = 0; !failed && i < inItems.size(); ++i) {
        const QFileInfo& item = inItems.at(i);
        QString name = inBase.relativeFilePath(item.absoluteFilePath());
        if (!inRootName.isEmpty() && !name.startsWith(inRootName)) {
            // The top item of the compression takes the root name.
            const int separator = name.indexOf(QRegExp(QStringLiteral("[/\\\\]")));
            name = separator <= 0 ? inRootName : inRootName + name.mid(separator);
        }
        if (item.isDir() && !name.endsWith('/'))
            name += '/';
        failed = addItemToZip(archive, item, name, inEncrypt ? &password : nullptr, inLevel, inUtf8Names, inZip64,
                              buffer, cAddFilesContext, QStringLiteral("ZipHelper::getFileCrc")) != ZIP_OK;
    }

    // Without its central directory and end records the archive cannot be
    // read whole: a failing close fails the compression.
    if (Orlavex::ZipCloseArchive(archive, archivePath, comment) != ZIP_OK) {
        log_assert(QStringLiteral("Error in closing file: ") + archiveName, cAddFilesContext);
        failed = true;
    }
    return !failed;
}

QFileInfoList ZipHelper::getEntryList(const QDir& inFolder)
{
    QFileInfoList entries;
    const QStringList names = inFolder.entryList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names)
        entries.append(QFileInfo(inFolder.path() + '/' + name));
    return entries;
}

QFileInfoList ZipHelper::getItemsBelow(const QString& inFolder)
{
    // Breadth first: a folder's entries come after everything found before it.
    // Each folder to enter carries the real folders above it on its way down,
    // so that a link leading back to one of them (a loop) is added but not
    // entered again.
    struct Pending {
        QFileInfo fItem;
        QStringList fAbove;
    };
    QFileInfoList items;
    QList<Pending> work;
    const QStringList top{QFileInfo(inFolder).canonicalFilePath()};
    for (const QFileInfo& entry : getEntryList(QDir(inFolder)))
        work.append(Pending{entry, top});
    while (!work.isEmpty()) {
        const Pending pending = work.takeFirst();
        items.append(pending.fItem);
        if (!pending.fItem.isDir())
            continue;
        const QString real = pending.fItem.canonicalFilePath();
        if (real.isEmpty() || pending.fAbove.contains(real))
            continue;
        QStringList above = pending.fAbove;
        above.append(real);
        for (const QFileInfo& entry : getEntryList(QDir(pending.fItem.filePath())))
            work.append(Pending{entry, above});
    }
    return items;
}

int64_t ZipHelper::getDirSize(const QString& inFolder)
{
    // Exactly the data the compression adds: every file of its walk (hidden
    // and system files too, a link by what it leads to) with its size.
    int64_t size = 0;
    for (const QFileInfo& item : getItemsBelow(inFolder))
        if (item.isFile())
            size += item.size();
    return size;
}
