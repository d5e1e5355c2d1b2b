#include "qtbridge/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/ILogInterface.h"
#include "qtbridge/zip/ZipEntryReader.h"
#include "qtbridge/zip/ZipHelper.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace Orlavex {

namespace {

// Copies go through one chunk of this size: large enough that inflating
// runs at zlib's own pace.
const unsigned cReaderChunkSize = 65536;
const qint64 cMemoryReserveLimit = 64 * 1024 * 1024;
// The most bytes one entry is read into memory as: what a QByteArray can
// hold, less a chunk of room to grow into.
const qint64 cMemoryEntryLimit = std::numeric_limits<int>::max() - 2 * qint64(cReaderChunkSize);

const char* const cOpenContext = "Orlavex::ZipArchive::OpenArchive";
const char* const cIterateContext = "Orlavex::ZipArchive::StartIterate";
const char* const cNextContext = "Orlavex::ZipArchive::Next";
const char* const cExtractContext = "Orlavex::ZipArchive::ExtractCurrentFile";
const char* const cMemoryContext = "Orlavex::ZipArchive::ExtractCurrentToMemory";

// The password as the entry reader takes it: null when there is none.
class PasswordBytes {
public:
    // inBytes: ZipHelper::passwordBytes of the password.
    PasswordBytes(const QString& inPassword, const QByteArray& inBytes) : fBytes(inBytes), fUse(!inPassword.isEmpty())
    {
    }
    const QByteArray* Get() const { return fUse ? &fBytes : nullptr; }

private:
    QByteArray fBytes;
    bool fUse;
};

}  // namespace

ZipArchive::ZipArchive(const QString& inArchivePath)
    : fArchivePath(FileHandlerNative::toNativeSeparators(inArchivePath)),
      fLastError(tr("No last error, the user should not get this message."))
{
}

ZipArchive::~ZipArchive()
{
    if (fHandle != nullptr)
        CloseArchive();
}

bool ZipArchive::OpenArchive() const
{
    if (fHandle != nullptr)
        return true;
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions, &fFile);
    const QByteArray path = ZipHelper::toChar(fArchivePath);
    fHandle = unzOpen2_64(path.constData(), &functions);
    if (fHandle == nullptr) {
        log_assert(QStringLiteral("Can't open zip archive: ") + fArchivePath, cOpenContext);
        return false;
    }
    return true;
}

void ZipArchive::CloseArchive() const
{
    unzClose(fHandle);
    fHandle = nullptr;
}

int ZipArchive::StartIterate() const
{
    fCurrentIndex = 0;
    fEntryCount = 0;
    if (!OpenArchive())
        return 0;
    unz_global_info info;
    if (unzGetGlobalInfo(fHandle, &info) != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzGetGlobalInfo"), cIterateContext);
        fEntryCount = 0;
    } else {
        fEntryCount = static_cast<int>(info.number_entry);
    }
    if (fEntryCount <= 0)
        return fEntryCount;
    if (unzGoToFirstFile(fHandle) != UNZ_OK)
        log_assert(QStringLiteral("Error with zipfile in unzGoToFirstFile"), cIterateContext);
    UpdateCurrentInfo();
    return fEntryCount;
}

bool ZipArchive::Next() const
{
    ++fCurrentIndex;
    if (fCurrentIndex >= fEntryCount)
        return false;
    if (unzGoToNextFile(fHandle) != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzGoToNextFile"), cNextContext);
        // The directory holds fewer entries than the archive claims: the walk
        // ends here instead of repeating the last entry up to the claimed count.
        fCurrentIndex = fEntryCount;
        return false;
    }
    return UpdateCurrentInfo();
}

bool ZipArchive::AtEnd() const
{
    return fCurrentIndex >= fEntryCount;
}

void ZipArchive::SetAtEnd()
{
    fCurrentIndex = fEntryCount;
}

int ZipArchive::GetCurrentIndex() const
{
    return fCurrentIndex;
}

QString ZipArchive::GetCurrentFileName() const
{
    return fCurrentName;
}

QString ZipArchive::GetCurrentExtractName() const
{
    QString name = fCurrentName;
    return name.replace('\\', '/');
}

const QString& ZipArchive::GetLastError() const
{
    return fLastError;
}

uint32_t ZipArchive::GetFileOpenError() const
{
    return fFile.GetOpenError();
}

// One chunk for all copies of this reader: allocating and freeing it per
// entry makes the C runtime give memory back and take it again every time.
char* ZipArchive::Chunk() const
{
    if (fChunk.isEmpty())
        fChunk.resize(static_cast<int>(cReaderChunkSize));
    return fChunk.data();
}

bool ZipArchive::UpdateCurrentInfo() const
{
    fCurrentNameRead = ZipHelper::readCurrentEntryName(fHandle, fCurrentInfo, fCurrentName) == UNZ_OK;
    return fCurrentNameRead;
}

bool ZipArchive::ParseExtraField(char* inData, int inLength, QString& outName) const
{
    return ZipHelper::parseExtraField(inData, inLength, outName);
}

bool ZipArchive::ExtractCurrentFile(const QString& inDestination, const QString& inPassword, int inPermissions) const
{
    // Absolute first: the entry's folders are made below it by relative
    // paths, its file is opened by an absolute one.
    const QDir destination(QFileInfo(inDestination).absoluteFilePath());
    if (!fCurrentNameRead) {
        // The directory record of the entry could not be read: the archive
        // is damaged here, whatever the entry's name was meant to be.
        fLastError = tr("Can't read file %1 from %2. %2 is probably corrupt.")
                         .arg(QLatin1Char('#') + QString::number(fCurrentIndex + 1), fArchivePath);
        log_assert(QStringLiteral("Error with zipfile in unzGetCurrentFileInfo"), cExtractContext);
        return false;
    }
    QString name = GetCurrentExtractName();
    if (!ZipHelper::isEntryPathSafe(name)) {
        // The name is absolute, has a drive or climbs out with "..": writing
        // it would put a file outside the destination.
        fLastError = tr("Can't extract %1 from %2: its name leads outside the destination folder.")
                         .arg(name, fArchivePath);
        log_assert(QStringLiteral("Entry name leads outside the destination: ") + name, cExtractContext);
        return false;
    }
    const QFile::Permissions entryPermissions =
        ZipHelper::permissionsFromExternalAttributes(fCurrentInfo.external_fa, inPermissions);

    if (ZipHelper::isFolderEntry(name, fCurrentInfo.external_fa)) {
        while (name.endsWith('/'))
            name.chop(1);
        if (!destination.mkpath(name)) {
            fLastError = tr("Can't create folder %1.").arg(destination.absoluteFilePath(name));
            return false;
        }
        const QString folder = destination.absoluteFilePath(name);
        QFile::setPermissions(folder, QFile::permissions(folder) | entryPermissions);
        return true;
    }

    const QFileInfo target(destination, name);
    const QString parent = destination.absoluteFilePath(target.path());
    if (!QFileInfo(parent).isDir() && !destination.mkpath(target.path())) {
        fLastError = tr("Can't create folder %1.").arg(parent);
        return false;
    }

    ZipEntryReader reader(fHandle, fFile);
    const PasswordBytes password(inPassword, ZipHelper::passwordBytes(inPassword));
    const int opened = reader.Open(password.Get());
    if (opened == ZipEntryReader::cUnsupportedMethod) {
        fLastError = tr("Can't read file %1 from %2: its compression method %3 is not supported.")
                         .arg(name, fArchivePath, QString::number(fCurrentInfo.compression_method));
        return false;
    }
    if (opened != UNZ_OK) {
        fLastError = tr("Can't read file %1 from %2. %2 is probably corrupt.").arg(name, fArchivePath);
        return false;
    }
    const QString targetPath = target.absoluteFilePath();
    QFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fLastError = tr("Can't write in %1.").arg(targetPath);
        reader.Close();
        return false;
    }
    bool copied = true;
    char* buffer = Chunk();
    for (;;) {
        const int got = reader.Read(buffer, cReaderChunkSize);
        if (got == 0)
            break;
        if (got < 0) {
            fLastError = tr("Can't read from %1").arg(fArchivePath);
            copied = false;
            break;
        }
        if (file.write(buffer, got) != got) {
            fLastError = tr("Can't write to %1.").arg(targetPath);
            copied = false;
            break;
        }
    }
    file.close();
    QFile::setPermissions(targetPath, QFile::permissions(targetPath) | entryPermissions);
    if (!copied) {
        QFile::remove(targetPath);
        reader.Close();
        return false;
    }
    if (reader.Close() != UNZ_OK) {
        // A CRC mismatch (or a wrong password found only now): the file's
        // content is wrong, so it goes like every other failed file.
        fLastError = tr("Can't close current file %1.").arg(name);
        QFile::remove(targetPath);
        return false;
    }
    return true;
}

qint64 ZipArchive::GetCurrentUncompressedSize() const
{
    unz_file_info64 info;
    if (fHandle == nullptr || ZipEntryReader::GetCurrentEntryInfo(fHandle, info) != UNZ_OK ||
        info.uncompressed_size > static_cast<ZPOS64_T>(std::numeric_limits<qint64>::max()))
        return -1;
    return static_cast<qint64>(info.uncompressed_size);
}

QByteArray ZipArchive::ExtractCurrentToMemory(const QString& inPassword) const
{
    return ExtractCurrentToMemory(inPassword, cMemoryEntryLimit);
}

QByteArray ZipArchive::ExtractCurrentToMemory(const QString& inPassword, qint64 inMaxSize, bool* outTooLarge) const
{
    const qint64 maxSize = qBound<qint64>(0, inMaxSize, cMemoryEntryLimit);
    const qint64 stated = GetCurrentUncompressedSize();
    bool tooLarge = stated > maxSize;
    if (outTooLarge)
        *outTooLarge = tooLarge;
    if (tooLarge) {
        log_assert(QStringLiteral("Entry states more bytes than may be read: ") + fCurrentName, cMemoryContext);
        return QByteArray();
    }
    ZipEntryReader reader(fHandle, fFile);
    const PasswordBytes password(inPassword, ZipHelper::passwordBytes(inPassword));
    const int opened = reader.Open(password.Get());
    if (opened == ZipEntryReader::cUnsupportedMethod) {
        const int method = static_cast<int>(fCurrentInfo.compression_method);
        log_assert(ZipEntryReader::UnsupportedMethodText(method, fCurrentName), cMemoryContext);
        return QByteArray();
    }
    if (opened != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzOpenCurrentFilePassword"), cMemoryContext);
        return QByteArray();
    }
    // The bytes are inflated straight into the result: the first read asks
    // for the whole size the entry states and one byte more, so the entry
    // inflates in one call into an array of its size, and one that runs long
    // shows by that extra byte. The header is outside input: no read into the
    // result asks for more than the larger of the bytes already held and the
    // reserve bound, so memory grows with the bytes the entry really gives
    // (a tiny entry that states 2 GB gets no 2 GB array). Past the stated
    // size reads go through the chunk (mostly to find the end), so the array
    // is not grown for nothing. Sizes are counted in 64 bits and no read asks
    // for more than one byte past inMaxSize, so an entry that inflates
    // further than it may stops there.
    QByteArray bytes;
    bool readToEnd = false;
    for (;;) {
        const qint64 size = bytes.size();
        const qint64 allowed = maxSize - size + 1;
        int got = 0;
        if (size < stated) {
            const qint64 wanted = qMin(qMin(stated - size + 1, allowed), qMax<qint64>(size, cMemoryReserveLimit));
            bytes.resize(static_cast<int>(size + wanted));
            got = reader.Read(bytes.data() + size, static_cast<unsigned>(wanted));
            bytes.resize(static_cast<int>(size + qMax(got, 0)));
        } else {
            got = reader.Read(Chunk(), static_cast<unsigned>(qMin<qint64>(cReaderChunkSize, allowed)));
            if (got > 0)
                bytes.append(Chunk(), got);
        }
        if (got == 0) {
            readToEnd = true;
            break;
        }
        if (got < 0) {
            log_assert(QStringLiteral("Error with zipfile in unzReadCurrentFile"), cMemoryContext);
            break;
        }
        if (bytes.size() > maxSize) {
            tooLarge = true;
            log_assert(QStringLiteral("Entry inflates past the bytes that may be read: ") + fCurrentName,
                       cMemoryContext);
            break;
        }
    }
    if (outTooLarge)
        *outTooLarge = tooLarge;
    if (!readToEnd)
        return QByteArray();  // the reader's destructor closes the entry
    if (reader.Close() != UNZ_OK) {
        // A CRC mismatch: the bytes are not the entry's (a wrong password shows here).
        log_assert(QStringLiteral("Error with zipfile in unzCloseCurrentFile"), cMemoryContext);
        return QByteArray();
    }
    return bytes;
}

QByteArray ZipArchive::ExtractToMemory(const QRegExp& inPattern, const QString& inPassword) const
{
    StartIterate();
    while (fCurrentIndex < fEntryCount) {
        if (inPattern.exactMatch(fCurrentName))
            return ExtractCurrentToMemory(inPassword);
        Next();
    }
    return QByteArray();
}

QStringList ZipArchive::GetFileList() const
{
    QStringList names;
    StartIterate();
    while (fCurrentIndex < fEntryCount) {
        names.append(fCurrentName);
        Next();
    }
    return names;
}

}  // namespace Orlavex
