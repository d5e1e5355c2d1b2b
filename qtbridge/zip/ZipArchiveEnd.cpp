#include "qtbridge/zip/ZipArchiveEnd.h"

#include <QtEndian>

#include <cstdint>

#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace Orlavex {

namespace {

const uint32_t cEndRecordSignature = 0x06054b50;
const uint32_t cZip64EndRecordSignature = 0x06064b50;
const uint32_t cZip64LocatorSignature = 0x07064b50;
const uint32_t cCentralHeaderSignature = 0x02014b50;
const int cEndRecordSize = 22;     // without the comment
const int cZip64LocatorSize = 20;
const int cCentralHeaderSize = 46;  // without name, extra field and comment
const int cMaxCommentSize = 0xFFFF;
const uint16_t cEntriesInZip64Record = 0xFFFF;
const uint16_t cZip64Version = 45;
// The zip64 end record's size field counts the bytes after itself.
const uint64_t cZip64EndRecordRest = 44;

// The archive file through the same file functions the zip library used.
class ZipEndFile {
public:
    explicit ZipEndFile(const QByteArray& inWidePath)
    {
        fill_win32_filefunc64W(&fFunctions);
        fStream = fFunctions.zopen64_file(
            fFunctions.opaque, inWidePath.constData(),
            ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_EXISTING);
    }
    ~ZipEndFile() { Close(); }
    ZipEndFile(const ZipEndFile&) = delete;
    ZipEndFile& operator=(const ZipEndFile&) = delete;

    bool IsOpen() const { return fStream != nullptr; }

    bool Size(ZPOS64_T& outSize)
    {
        if (fFunctions.zseek64_file(fFunctions.opaque, fStream, 0, ZLIB_FILEFUNC_SEEK_END) != 0)
            return false;
        outSize = fFunctions.ztell64_file(fFunctions.opaque, fStream);
        return true;
    }

    bool ReadAt(ZPOS64_T inOffset, char* outBuffer, uLong inSize)
    {
        return fFunctions.zseek64_file(fFunctions.opaque, fStream, inOffset, ZLIB_FILEFUNC_SEEK_SET) == 0 &&
               fFunctions.zread_file(fFunctions.opaque, fStream, outBuffer, inSize) == inSize;
    }

    bool WriteAt(ZPOS64_T inOffset, const QByteArray& inBytes)
    {
        const uLong size = static_cast<uLong>(inBytes.size());
        return fFunctions.zseek64_file(fFunctions.opaque, fStream, inOffset, ZLIB_FILEFUNC_SEEK_SET) == 0 &&
               fFunctions.zwrite_file(fFunctions.opaque, fStream, inBytes.constData(), size) == size;
    }

    // False when the handle did not close (what was written may be lost).
    bool Close()
    {
        if (fStream == nullptr)
            return true;
        const bool closed = fFunctions.zclose_file(fFunctions.opaque, fStream) == 0;
        fStream = nullptr;
        return closed;
    }

private:
    zlib_filefunc64_def fFunctions;
    voidpf fStream = nullptr;
};

template <typename T>
T ZipEndValue(const char* inBytes)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar*>(inBytes));
}

template <typename T>
void ZipEndAppend(QByteArray& ioBytes, T inValue)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian<T>(inValue, bytes);
    ioBytes.append(reinterpret_cast<const char*>(bytes), static_cast<int>(sizeof(T)));
}

// The number of headers in the central directory from inStart to inEnd,
// each read for its lengths; -1 when the headers do not fill it exactly.
int64_t ZipCountCentralHeaders(ZipEndFile& ioFile, ZPOS64_T inStart, ZPOS64_T inEnd, int& outError)
{
    int64_t count = 0;
    char header[cCentralHeaderSize];
    for (ZPOS64_T at = inStart; at < inEnd; ++count) {
        if (inEnd - at < static_cast<ZPOS64_T>(cCentralHeaderSize)) {
            outError = ZIP_BADZIPFILE;
            return -1;
        }
        if (!ioFile.ReadAt(at, header, cCentralHeaderSize)) {
            outError = ZIP_ERRNO;
            return -1;
        }
        if (ZipEndValue<quint32>(header) != cCentralHeaderSignature) {
            outError = ZIP_BADZIPFILE;
            return -1;
        }
        at += cCentralHeaderSize + ZipEndValue<quint16>(header + 28) + ZipEndValue<quint16>(header + 30) +
              ZipEndValue<quint16>(header + 32);
        if (at > inEnd) {
            outError = ZIP_BADZIPFILE;
            return -1;
        }
    }
    return count;
}

}  // namespace

int ZipCloseArchive(zipFile inArchive, const QByteArray& inWidePath)
{
    const int closed = zipClose(inArchive, nullptr);
    if (closed != ZIP_OK)
        return closed;
    return ZipCompleteEndRecords(inWidePath);
}

int ZipCompleteEndRecords(const QByteArray& inWidePath)
{
    ZipEndFile file(inWidePath);
    ZPOS64_T size = 0;
    if (!file.IsOpen() || !file.Size(size))
        return ZIP_ERRNO;
    if (size < static_cast<ZPOS64_T>(cEndRecordSize))
        return ZIP_BADZIPFILE;

    // The end record is the last thing in the file: the one whose comment
    // reaches exactly to the end.
    const ZPOS64_T tailStart = size - qMin<ZPOS64_T>(size, cEndRecordSize + cMaxCommentSize);
    QByteArray tail(static_cast<int>(size - tailStart), '\0');
    if (!file.ReadAt(tailStart, tail.data(), static_cast<uLong>(tail.size())))
        return ZIP_ERRNO;
    int at = tail.size() - cEndRecordSize;
    while (at >= 0 && !(ZipEndValue<quint32>(tail.constData() + at) == cEndRecordSignature &&
                        at + cEndRecordSize + ZipEndValue<quint16>(tail.constData() + at + 20) == tail.size()))
        --at;
    if (at < 0)
        return ZIP_BADZIPFILE;
    const char* end = tail.constData() + at;
    if (ZipEndValue<quint16>(end + 10) != cEntriesInZip64Record)
        return ZIP_OK;  // the count fits the end record
    const ZPOS64_T endPosition = tailStart + static_cast<ZPOS64_T>(at);
    if (endPosition >= static_cast<ZPOS64_T>(cZip64LocatorSize)) {
        char signature[4];
        if (!file.ReadAt(endPosition - cZip64LocatorSize, signature, sizeof(signature)))
            return ZIP_ERRNO;
        if (ZipEndValue<quint32>(signature) == cZip64LocatorSignature)
            return ZIP_OK;  // the library wrote the zip64 records itself
    }

    // The central directory ends where the end record begins. Its offset
    // is copied as the end record gives it (from where the archive begins,
    // after any bytes in front of it); the locator gives the zip64 end
    // record's place in the file, where readers (the zip library's among
    // them) look for it.
    const ZPOS64_T directorySize = ZipEndValue<quint32>(end + 12);
    const ZPOS64_T directoryOffset = ZipEndValue<quint32>(end + 16);
    if (directorySize > endPosition || directoryOffset > endPosition - directorySize)
        return ZIP_BADZIPFILE;
    const ZPOS64_T directoryStart = endPosition - directorySize;
    int error = ZIP_OK;
    const int64_t entries = ZipCountCentralHeaders(file, directoryStart, endPosition, error);
    if (entries < 0)
        return error;

    QByteArray records;
    ZipEndAppend<quint32>(records, cZip64EndRecordSignature);
    ZipEndAppend<quint64>(records, cZip64EndRecordRest);
    ZipEndAppend<quint16>(records, cZip64Version);  // made by
    ZipEndAppend<quint16>(records, cZip64Version);  // needed to extract
    ZipEndAppend<quint32>(records, 0);               // this disk
    ZipEndAppend<quint32>(records, 0);               // the disk where the directory starts
    ZipEndAppend<quint64>(records, static_cast<quint64>(entries));  // on this disk
    ZipEndAppend<quint64>(records, static_cast<quint64>(entries));  // in all
    ZipEndAppend<quint64>(records, directorySize);
    ZipEndAppend<quint64>(records, directoryOffset);
    ZipEndAppend<quint32>(records, cZip64LocatorSignature);
    ZipEndAppend<quint32>(records, 0);  // the disk of the zip64 end record
    ZipEndAppend<quint64>(records, endPosition);
    ZipEndAppend<quint32>(records, 1);  // disks in all
    records.append(end, tail.size() - at);
    if (!file.WriteAt(endPosition, records) || !file.Close())
        return ZIP_ERRNO;
    return ZIP_OK;
}

}  // namespace Orlavex
