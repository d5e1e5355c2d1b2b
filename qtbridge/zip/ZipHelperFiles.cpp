// Files beside the archive: dates, CRCs, folders, and one item added to an
// archive. Shared by the static helpers and the archive writer.
#include <windows.h>

#include <zlib.h>

#include "qtbridge/FileHandler.h"
#include "qtbridge/ILogInterface.h"
#include "qtbridge/zip/ZipEntryWriter.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipLocalFile.h"

using Orlavex::ZipLocalFile;

QString ZipHelper::windowsPath(const QString& inPath)
{
    return Orlavex::ZipPathWithoutLongPrefix(Orlavex::FileHandler::GetInstance()->longFileName(inPath));
}

int ZipHelper::getFileCrc(const QString& inPath, char* ioBuffer, unsigned inSize, uint32_t& outCrc,
                          const QString& inContext)
{
    outCrc = 0;
    ZipLocalFile file(windowsPath(inPath), ZipLocalFile::cRead);
    if (!file.IsOpen())
        return -1;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const int got = file.Read(ioBuffer, inSize);
        if (got < 0) {
            log_assert(QStringLiteral("Error in reading file: ") + inPath, inContext);
            outCrc = static_cast<uint32_t>(crc);
            return -1;
        }
        if (got == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(ioBuffer), static_cast<uInt>(got));
    }
    outCrc = static_cast<uint32_t>(crc);
    return 0;
}

int ZipHelper::fileTime(const QString& inPath, tm_zip*, uLong* outDosDate)
{
    const QString path = windowsPath(inPath);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(reinterpret_cast<LPCWSTR>(path.utf16()), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    *outDosDate = (static_cast<uLong>(date) << 16) | time;
    return 1;
}

void ZipHelper::changeFileDate(const QString& inPath, uLong inDosDate, tm_unz*)
{
    ZipLocalFile file(windowsPath(inPath), ZipLocalFile::cUpdate);
    if (file.IsOpen())
        file.SetDosDate(static_cast<uint32_t>(inDosDate));
}

bool ZipHelper::makeDir(const QString& inPath)
{
    QString existing = QFileInfo(inPath).absoluteFilePath();
    QStringList missing;
    while (!QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;  // the root, and nothing on the way exists
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    QDir folder(existing);
    for (const QString& name : missing)
        if (!folder.mkdir(name) || !folder.cd(name))
            return false;
    return true;
}

int ZipHelper::addItemToZip(zipFile inArchive, const QFileInfo& inItem, const QString& inName,
                            const QByteArray* inPassword, int inLevel, bool inUtf8Names, bool inZip64,
                            QByteArray& ioBuffer, const QString& inContext, const QString& inCrcContext)
{
    const QString path = inItem.absoluteFilePath();
    if (!inItem.exists()) {
        // Nothing to read: no empty entry stands in for a missing file.
        log_assert(QStringLiteral("Error in opening file for reading: ") + path, inContext);
        return ZIP_ERRNO;
    }
    Orlavex::ZipNewEntry entry;
    fileTime(path, nullptr, &entry.fInfo.dosDate);
    getExternalFileAttributes(inItem, &entry.fInfo, 0);
    if (inPassword != nullptr)
        getFileCrc(path, ioBuffer.data(), static_cast<unsigned>(ioBuffer.size()), entry.fCrcForCrypting,
                   inCrcContext);
    entry.fName = entryNameBytes(inName, inUtf8Names, entry.fExtraField, entry.fFlags);
    entry.fLevel = inLevel;
    entry.fZip64 = inZip64;
    // A file of 4 GiB or more gets zip64 sizes whatever the caller asked.
    entry.fDataSize = inItem.isFile() ? inItem.size() : 0;
    entry.fPassword = inPassword;

    Orlavex::ZipEntryWriter writer(inArchive);
    int result = writer.Open(entry);
    if (result != ZIP_OK) {
        log_assert(QStringLiteral("Error in opening file in zipfile: ") + path, inContext);
        return result;
    }
    if (inItem.isFile()) {
        ZipLocalFile source(windowsPath(path), ZipLocalFile::cRead);
        if (!source.IsOpen()) {
            log_assert(QStringLiteral("Error in opening file for reading: ") + path, inContext);
            return ZIP_ERRNO;
        }
        for (;;) {
            const int got = source.Read(ioBuffer.data(), static_cast<unsigned>(ioBuffer.size()));
            if (got < 0) {
                log_assert(QStringLiteral("Error in reading file: ") + path, inContext);
                return ZIP_ERRNO;
            }
            if (got == 0)
                break;
            result = writer.Write(ioBuffer.constData(), static_cast<unsigned>(got));
            if (result != ZIP_OK) {
                log_assert(QStringLiteral("Error in writing file in the zipfile: ") + path, inContext);
                return result;
            }
        }
    }
    result = writer.Close();
    if (result != ZIP_OK)
        log_assert(QStringLiteral("Error in closing file in the zipfile: ") + path, inContext);
    return result;
}
