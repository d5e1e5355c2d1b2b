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
const int cZip64EndRecordSize = 56;  // without its extensible data
const int cCentralHeaderSize = 46;  // without name, extra field and comment
const int cMaxCommentSize = 0xFFFF;
const uint16_t cEntriesInZip64Record = 0xFFFF;
// A 32-bit size or offset of the end record whose value is in the zip64 end record.
const uint32_t cFieldFull32 = 0xFFFFFFFF;
const uint16_t cZip64Version = 45;
// The zip64 end record's size field counts the bytes after itself.
const uint64_t cZip64EndRecordRest = 44;

// The archive file through the same file functions the zip library used:
// read beside other readers, or read and written alone.
class ZipEndFile {
public:
    ZipEndFile(const QByteArray& inWidePath, bool inWrite)
    {
        fill_win32_filefunc64W(&fFunctions);
        const int mode = ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING |
                         (inWrite ? ZLIB_FILEFUNC_MODE_WRITE : 0);
        fStream = fFunctions.zopen64_file(fFunctions.opaque, inWidePath.constData(), mode);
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

// The file's last bytes, where its end record is.
struct ZipEndTail {
    QByteArray fBytes;
    ZPOS64_T fStart = 0;  // in the file
    int fAt = 0;          // the end record's place in fBytes
};

// What ZipFindEndRecord returns for an end record that says 0xFFFF entries
// with no zip64 records before it.
const int cZip64RecordsMissing = 1;

// Whether the zip64 records of the end record at inEndPosition (inRecord,
// its first 22 bytes) stand before it: a locator right before it that
// points at a zip64 end record before the locator, whose central directory
// is the end record's (the same size and offset, where the end record has
// room for them). Bytes that only look like them (the end of the last
// entry's comment in the directory, the records of an earlier state of the
// archive) are no records. ZIP_OK; cZip64RecordsMissing; ZIP_ERRNO when the
// file cannot be read.
int ZipFindZip64Records(ZipEndFile& ioFile, ZPOS64_T inEndPosition, const char* inRecord)
{
    if (inEndPosition < static_cast<ZPOS64_T>(cZip64LocatorSize + cZip64EndRecordSize))
        return cZip64RecordsMissing;
    const ZPOS64_T locatorPosition = inEndPosition - cZip64LocatorSize;
    char locator[cZip64LocatorSize];
    if (!ioFile.ReadAt(locatorPosition, locator, sizeof(locator)))
        return ZIP_ERRNO;
    if (ZipEndValue<quint32>(locator) != cZip64LocatorSignature)
        return cZip64RecordsMissing;
    const ZPOS64_T recordPosition = ZipEndValue<quint64>(locator + 8);
    if (recordPosition > locatorPosition - cZip64EndRecordSize)
        return cZip64RecordsMissing;
    char record[cZip64EndRecordSize];
    if (!ioFile.ReadAt(recordPosition, record, sizeof(record)))
        return ZIP_ERRNO;
    const quint64 directorySize = ZipEndValue<quint64>(record + 40);
    const quint64 directoryOffset = ZipEndValue<quint64>(record + 48);
    const quint32 endSize = ZipEndValue<quint32>(inRecord + 12);
    const quint32 endOffset = ZipEndValue<quint32>(inRecord + 16);
    const bool matches = ZipEndValue<quint32>(record) == cZip64EndRecordSignature && directorySize <= recordPosition &&
                         directoryOffset <= recordPosition - directorySize &&
                         (endSize == cFieldFull32 || endSize == directorySize) &&
                         (endOffset == cFieldFull32 || endOffset == directoryOffset);
    return matches ? ZIP_OK : cZip64RecordsMissing;
}

// Finds the end record: the last thing in the file, the one whose comment
// reaches exactly to the end. ZIP_OK when its count fits or the zip64
// records stand before it; cZip64RecordsMissing; ZIP_BADZIPFILE without
// an end record; ZIP_ERRNO when the file cannot be opened or read.
int ZipFindEndRecord(ZipEndFile& ioFile, ZipEndTail& outEnd)
{
    ZPOS64_T size = 0;
    if (!ioFile.IsOpen() || !ioFile.Size(size))
        return ZIP_ERRNO;
    if (size < static_cast<ZPOS64_T>(cEndRecordSize))
        return ZIP_BADZIPFILE;
    outEnd.fStart = size - qMin<ZPOS64_T>(size, cEndRecordSize + cMaxCommentSize);
    QByteArray& tail = outEnd.fBytes;
    tail = QByteArray(static_cast<int>(size - outEnd.fStart), '\0');
    if (!ioFile.ReadAt(outEnd.fStart, tail.data(), static_cast<uLong>(tail.size())))
        return ZIP_ERRNO;
    int at = tail.size() - cEndRecordSize;
    while (at >= 0 && !(ZipEndValue<quint32>(tail.constData() + at) == cEndRecordSignature &&
                        at + cEndRecordSize + ZipEndValue<quint16>(tail.constData() + at + 20) == tail.size()))
        --at;
    if (at < 0)
        return ZIP_BADZIPFILE;
    outEnd.fAt = at;
    if (ZipEndValue<quint16>(tail.constData() + at + 10) != cEntriesInZip64Record)
        return ZIP_OK;  // the count fits the end record
    const ZPOS64_T endPosition = outEnd.fStart + static_cast<ZPOS64_T>(at);
    return ZipFindZip64Records(ioFile, endPosition, tail.constData() + at);
}

}  // namespace

QByteArray ZipArchiveComment(const QByteArray& inWidePath)
{
    ZipEndTail end;
    ZipEndFile reader(inWidePath, false);
    const int found = ZipFindEndRecord(reader, end);
    if (found != ZIP_OK && found != cZip64RecordsMissing)
        return QByteArray();
    return end.fBytes.mid(end.fAt + cEndRecordSize);
}

int ZipCloseArchive(zipFile inArchive, const QByteArray& inWidePath, const QByteArray& inComment)
{
    const int closed = zipClose(inArchive, inComment.isEmpty() ? nullptr : inComment.constData());
    if (closed != ZIP_OK)
        return closed;
    return ZipCompleteEndRecords(inWidePath);
}

int ZipCompleteEndRecords(const QByteArray& inWidePath)
{
    // A look beside other readers first (an indexer or a virus scanner may
    // open a new archive at once): only an archive whose records are missing
    // is opened to be written, alone, and looked at again.
    ZipEndTail end;
    int result = ZIP_OK;
    {
        ZipEndFile reader(inWidePath, false);
        result = ZipFindEndRecord(reader, end);
    }
    if (result != cZip64RecordsMissing)
        return result;
    ZipEndFile file(inWidePath, true);
    result = ZipFindEndRecord(file, end);
    if (result != cZip64RecordsMissing)
        return result;

    // The central directory ends where the end record begins. Its offset
    // is copied as the end record gives it (from where the archive begins,
    // after any bytes in front of it); the locator gives the zip64 end
    // record's place in the file, where readers (the zip library's among
    // them) look for it.
    const char* record = end.fBytes.constData() + end.fAt;
    const ZPOS64_T endPosition = end.fStart + static_cast<ZPOS64_T>(end.fAt);
    const ZPOS64_T directorySize = ZipEndValue<quint32>(record + 12);
    const ZPOS64_T directoryOffset = ZipEndValue<quint32>(record + 16);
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
    records.append(record, end.fBytes.size() - end.fAt);
    if (!file.WriteAt(endPosition, records) || !file.Close())
        return ZIP_ERRNO;
    return ZIP_OK;
}

}  // namespace Orlavex
