// Extracting an archive, or chosen files of it, into a folder.
#include <algorithm>
#include <memory>

#include "qtbridge/ILogInterface.h"
#include "qtbridge/zip/ZipEntryReader.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipLocalFile.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"


QStringList ZipHelper::s_filesList;
int ZipHelper::extractedFilesCount = 0;

namespace {

const unsigned cExtractBufferSize = 16384;
const int cInternalError = UNZ_INTERNALERROR;  // -104
const char* const cExtractContext = "ZipHelper::doExtract";
const char* const cCurrentContext = "ZipHelper::doExtractCurrentFile";

// The part after the last "/" or backslash.
QString FilePart(const QString& inName)
{
    const int separator = std::max(inName.lastIndexOf('/'), inName.lastIndexOf('\\'));
    return inName.mid(separator + 1);
}

}  // namespace

bool ZipHelper::extractFiles(const QString& inArchive, const QString& inDestination, bool inUsePassword,
                             const QString& inPassword, bool inFlatten, int inPermissions)
{
    zlib_filefunc64_def functions;
    Orlavex::ZipArchiveFile file;
    fill_win32_filefunc64W(&functions, &file);
    unzFile archive = unzOpen2_64(toChar(windowsPath(inArchive)).constData(), &functions);
    if (archive == nullptr) {
        log_assert(QStringLiteral("Can't open zip archive: ") + inArchive, "ZipHelper::extractFiles");
        return false;
    }
    const QByteArray password = passwordBytes(inPassword);
    // Absolute first, so that folders made by relative paths and files opened
    // by absolute ones meet in the same place.
    const QDir destination(QFileInfo(inDestination).absoluteFilePath());
    const int result = doExtract(archive, file, !s_filesList.isEmpty(), inUsePassword ? &password : nullptr,
                                 destination, inFlatten, inPermissions);
    unzCloseCurrentFile(archive);
    unzClose(archive);
    return result == 0;
}

bool ZipHelper::extractFiles(const QString& inArchive, const QStringList& inFileNames, const QString& inDestination,
                             bool inUsePassword, const QString& inPassword, int inPermissions)
{
    s_filesList = inFileNames;
    const bool result = extractFiles(inArchive, inDestination, inUsePassword, inPassword, false, inPermissions);
    s_filesList.clear();
    return result;
}

int ZipHelper::doExtract(unzFile inArchive, const Orlavex::ZipArchiveFile& inFile, bool inWithoutPaths,
                         const QByteArray* inPassword, const QDir& inDest, bool inFlatten, int inPermissions)
{
    unz_global_info info;
    uLong count = 0;
    if (unzGetGlobalInfo(inArchive, &info) != UNZ_OK)
        log_assert(QStringLiteral("Error with zipfile in unzGetGlobalInfo"), cExtractContext);
    else
        count = info.number_entry;
    extractedFilesCount = 0;
    QStringList folders;
    int result = 0;
    for (uLong i = 0; i < count; ++i) {
        if (i > 0) {
            result = unzGoToNextFile(inArchive);
            if (result != UNZ_OK) {
                log_assert(QStringLiteral("Error with zipfile in unzGoToNextFile"), cExtractContext);
                break;
            }
        }
        result = doExtractCurrentFile(inArchive, inFile, inWithoutPaths, inPassword, inDest, inFlatten, folders,
                                      inPermissions);
        if (result != 0)
            break;
    }
    if (result != 0)
        return result;

    // Folders of a flattened extraction: only the leaves, by their last name.
    folders.sort(Qt::CaseSensitive);
    while (!folders.isEmpty()) {
        int shortest = 0;
        for (int i = 1; i < folders.size(); ++i)
            if (folders.at(i).size() < folders.at(shortest).size())
                shortest = i;
        const QString folder = folders.takeAt(shortest);
        const bool hasDeeper = std::any_of(folders.begin(), folders.end(),
                                           [&folder](const QString& other) { return other.startsWith(folder); });
        if (!hasDeeper)
            inDest.mkdir(FilePart(QString(folder).replace('\\', '/')));
    }
    if (!s_filesList.isEmpty())
        return extractedFilesCount == 0 ? -1 : 0;
    return 0;
}

int ZipHelper::doExtractCurrentFile(unzFile inArchive, const Orlavex::ZipArchiveFile& inFile, bool inWithoutPaths,
                                    const QByteArray* inPassword, const QDir& inDest, bool inFlatten,
                                    QStringList& ioFolders, int inPermissions)
{
    unz_file_info info;
    QString name;
    const int read = readCurrentEntryName(inArchive, info, name);
    if (read == cNameTooLong)
        return 0;  // no usable name: passed over
    if (read != UNZ_OK) {
        log_assert(QStringLiteral("Error in zipfile in unzGetCurrentFileInfo: ") + name, cCurrentContext);
        return read;
    }
    if (name.startsWith('/'))
        name.remove(0, 1);
    const QString filePart = FilePart(name);
    if (!s_filesList.isEmpty() && !s_filesList.contains(filePart, Qt::CaseInsensitive))
        return 0;
    const QFile::Permissions permissions = permissionsFromExternalAttributes(info.external_fa, inPermissions);

    if (isFolderEntry(filePart, info.external_fa)) {
        if (inWithoutPaths)
            return 0;
        QString folder = name;
        while (folder.endsWith('/') || folder.endsWith('\\'))
            folder.chop(1);
        folder.replace('\\', '/');
        if (!isEntryPathSafe(folder)) {
            log_assert(QStringLiteral("Entry name leads outside the destination: ") + name, cCurrentContext);
            return -1;
        }
        if (inFlatten) {
            ioFolders.append(folder);
            return 0;
        }
        if (!inDest.mkpath(folder)) {
            log_assert(QStringLiteral("Can't create directory from the archive: ") + inDest.absolutePath(),
                       cCurrentContext);
        }
        const QString path = inDest.absoluteFilePath(folder);
        QFile::setPermissions(path, QFile::permissions(path) | permissions);
        return 0;
    }

    QString target = inWithoutPaths ? filePart : name;
    if (inFlatten && !inWithoutPaths) {
        target.replace('\\', '/');
        const QString parentPath = QFileInfo(target).path();
        if (parentPath != QLatin1String(".")) {
            const QString parent = FilePart(parentPath);
            if (!inDest.mkpath(parent))
                log_assert(QStringLiteral("Can't create directory from the archive: ") + inDest.absolutePath(),
                           cCurrentContext);
            target = parent + '/' + filePart;
        } else {
            target = filePart;
        }
    }
    if (!isEntryPathSafe(target)) {
        // Absolute, with a drive, or climbing out with "..": it would be
        // written outside the destination.
        log_assert(QStringLiteral("Entry name leads outside the destination: ") + name, cCurrentContext);
        return -1;
    }

    Orlavex::ZipEntryReader reader(inArchive, inFile);
    const int opened = reader.Open(inPassword);
    if (opened == Orlavex::ZipEntryReader::cUnsupportedMethod) {
        log_assert(Orlavex::ZipEntryReader::UnsupportedMethodText(static_cast<int>(info.compression_method), name),
                   cCurrentContext);
        return opened;
    }
    if (opened != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzOpenCurrentFilePassword"), cCurrentContext);
        return cInternalError;
    }
    const QString path = inDest.absoluteFilePath(target);
    std::unique_ptr<Orlavex::ZipLocalFile> output(new Orlavex::ZipLocalFile(windowsPath(path), Orlavex::ZipLocalFile::cWrite));
    if (!output->IsOpen() && !inWithoutPaths && name.contains(QRegExp(QStringLiteral("[/\\\\]")))) {
        makeDir(QFileInfo(path).path());
        output.reset(new Orlavex::ZipLocalFile(windowsPath(path), Orlavex::ZipLocalFile::cWrite));
    }
    if (!output->IsOpen()) {
        log_assert(QStringLiteral("Error opening file: ") + path, cCurrentContext);
        return cInternalError;
    }
    QByteArray buffer(static_cast<int>(cExtractBufferSize), '\0');
    int result = 0;
    for (;;) {
        const int got = reader.Read(buffer.data(), cExtractBufferSize);
        if (got == 0)
            break;
        if (got < 0) {
            result = got;
            break;
        }
        if (!output->Write(buffer.constData(), static_cast<unsigned>(got))) {
            log_assert(QStringLiteral("Error in writing extracted file"), cCurrentContext);
            result = -1;
            break;
        }
    }
    // The entry's date goes on through the handle that wrote the file: a
    // second open of the file would cost another name lookup.
    if (result == 0)
        output->SetDosDate(static_cast<uint32_t>(info.dosDate));
    output->Close();
    if (result != 0) {
        QFile::remove(path);
        reader.Close();
        return result;
    }
    result = reader.Close();
    if (result != UNZ_OK) {
        // A CRC mismatch: the file's content is wrong, so it goes.
        log_assert(QStringLiteral("Error with zipfile in unzCloseCurrentFile"), cCurrentContext);
        QFile::remove(path);
        return result;
    }
    if (permissions != QFile::Permissions())
        QFile::setPermissions(path, QFile::permissions(path) | permissions);
    ++extractedFilesCount;
    return 0;
}
