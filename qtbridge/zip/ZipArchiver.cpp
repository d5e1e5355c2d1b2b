#include "qtbridge/zip/ZipArchiver.h"

#include <windows.h>

#include <optional>

#include <QFileInfo>
#include <QRegExp>
#include <QTemporaryDir>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/ILogInterface.h"
#include "qtbridge/zip/ZipArchiveEnd.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace Orlavex {

namespace {
const int cWriterChunkSize = 4096;
const char* const cAddContext = "Orlavex::ZipArchiver::AddFile";
const char* const cCrcContext = "`anonymous-namespace'::getFileCrc";
}  // namespace

ZipArchiver::ZipArchiver(const QString& inArchivePath)
    : fArchivePath(FileHandlerNative::toNativeSeparators(inArchivePath))
{
}

ZipArchiver::~ZipArchiver() {}

bool ZipArchiver::StartWriting(bool inAppend, const QString& inPassword, int inLevel)
{
    fPassword = inPassword;
    fUsePassword = !inPassword.isEmpty();
    fLevel = inLevel;
    // The path has Windows separators: ask the Windows layer whether it exists.
    const bool exists =
        GetFileAttributesW(reinterpret_cast<LPCWSTR>(ZipHelper::windowsPath(fArchivePath).utf16())) !=
        INVALID_FILE_ATTRIBUTES;
    const int mode = inAppend && exists ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE;
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    const QByteArray path = ZipHelper::toChar(fArchivePath);
    fComment = mode == APPEND_STATUS_ADDINZIP ? ZipArchiveComment(path) : QByteArray();
    fHandle = zipOpen2_64(path.constData(), mode, nullptr, &functions);
    if (fHandle == nullptr) {
        log_assert(QStringLiteral("Error opening file: ") + fArchivePath, "Orlavex::ZipArchiver::StartWriting");
        return false;
    }
    return true;
}

bool ZipArchiver::AddFile(const QString& inFile, const QString& inName, int, bool inZip64, bool inUtf8Name)
{
    const QFileInfo item(QFileInfo(inFile).absoluteFilePath());
    QString name = inName;
    if (item.isDir() && !name.endsWith('/'))
        name += '/';
    const QByteArray password = ZipHelper::passwordBytes(fPassword);
    QByteArray buffer(cWriterChunkSize, '\0');
    return ZipHelper::addItemToZip(fHandle, item, name, fUsePassword ? &password : nullptr, fLevel, inUtf8Name,
                                   inZip64, buffer, cAddContext, cCrcContext) == ZIP_OK;
}

bool ZipArchiver::AddFileWithIerarchy(const QString& inFile, QString inName, int inPermissions, bool inZip64)
{
    inName.replace('\\', '/');
    const QStringList parts = inName.split('/', Qt::SkipEmptyParts);
    // The folder entries carry the date and attributes of a folder made for
    // them in the system's temporary folder: one made fresh for this call,
    // never an item found there under the entry's name, which another user
    // may have put there (a link to a file would have that file's content
    // written under the folder's entry). Where none can be made, the folder
    // of the file added stands in. A name without folders needs none.
    std::optional<QTemporaryDir> standIn;
    if (parts.size() > 1)
        standIn.emplace();
    const QString folder = standIn && standIn->isValid() ? standIn->path() : QFileInfo(inFile).absolutePath();
    QString prefix;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        prefix += parts.at(i) + '/';
        AddFile(folder, prefix, inPermissions, inZip64, true);
    }
    return AddFile(inFile, parts.join('/'), inPermissions, inZip64, true);
}

bool ZipArchiver::FinishWriting()
{
    const int result = ZipCloseArchive(fHandle, ZipHelper::toChar(fArchivePath), fComment);
    fHandle = nullptr;
    if (result != ZIP_OK) {
        log_assert(QStringLiteral("Error in closing file: ") + fArchivePath, "Orlavex::ZipArchiver::FinishWriting");
        return false;
    }
    return true;
}

}  // namespace Orlavex
