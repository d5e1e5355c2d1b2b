#include "qtbridge/zip/ZipEntryReader.h"

#include <QtEndian>

#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace Orlavex {

namespace {

// Raw data are read in pieces of at most this size: each inflate call that
// does not finish the entry copies up to 32 KB of its output into zlib's
// window, so fewer, larger pieces copy less.
const unsigned cRawInputSize = 65536;
// A 32-bit size or offset that stands in the zip64 field.
const ZPOS64_T cInZip64Field = 0xFFFFFFFFu;
const uint16_t cZip64FieldId = 0x0001;
// The first bytes of the name record (ZipHelper::createExtraField), which
// this system puts into the extra field before the zip library's zip64
// field: a tag and a big-endian length, not a block of the zip format.
const unsigned char cNameRecordTag[2] = {0xD3, 0xD7};
const unsigned cLocalHeaderSize = 30;
const uint32_t cLocalHeaderSignature = 0x04034b50;
const uint32_t cSizesFollowFlag = 0x0008;  // general-purpose bit 3
const uint32_t cEncryptedFlag = 0x0001;

// The body of the zip64 field of an extra field, or an empty array.
QByteArray Zip64Field(const QByteArray& inExtra)
{
    const auto* data = reinterpret_cast<const unsigned char*>(inExtra.constData());
    const int length = inExtra.size();
    int at = 0;
    while (at + 4 <= length) {
        if (data[at] == cNameRecordTag[0] && data[at + 1] == cNameRecordTag[1] && at + 6 <= length) {
            const qint32 recordLength = qFromBigEndian<qint32>(data + at + 2);
            if (recordLength < 0 || recordLength > length - at - 6)
                return QByteArray();
            at += 6 + recordLength;
            continue;
        }
        const uint16_t id = qFromLittleEndian<quint16>(data + at);
        const int size = qFromLittleEndian<quint16>(data + at + 2);
        if (size > length - at - 4)
            return QByteArray();
        if (id == cZip64FieldId)
            return inExtra.mid(at + 4, size);
        at += 4 + size;
    }
    return QByteArray();
}

// Takes the next 64-bit value of a zip64 field into ioValue; false when the
// field has no more.
bool TakeZip64Value(const QByteArray& inField, int& ioAt, uint64_t& ioValue)
{
    if (ioAt + 8 > inField.size())
        return false;
    ioValue = qFromLittleEndian<quint64>(reinterpret_cast<const unsigned char*>(inField.constData()) + ioAt);
    ioAt += 8;
    return true;
}

}  // namespace

ZipEntryReader::ZipEntryReader(unzFile inArchive, const ZipArchiveFile& inFile) : fArchive(inArchive), fFile(inFile) {}

ZipEntryReader::~ZipEntryReader()
{
    if (fOpen)
        Close();
}

int ZipEntryReader::GetCurrentEntryInfo(unzFile inArchive, unz_file_info64& outInfo)
{
    int result = unzGetCurrentFileInfo64(inArchive, &outInfo, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK || (outInfo.uncompressed_size != cInZip64Field && outInfo.compressed_size != cInZip64Field))
        return result;
    QByteArray extra(static_cast<int>(outInfo.size_file_extra), '\0');
    result = unzGetCurrentFileInfo64(inArchive, &outInfo, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()),
                                     nullptr, 0);
    if (result != UNZ_OK)
        return result;
    // The field holds the values whose 32-bit fields are the marker, in
    // this order.
    const QByteArray field = Zip64Field(extra);
    int at = 0;
    uint64_t value = 0;
    if (outInfo.uncompressed_size == cInZip64Field && TakeZip64Value(field, at, value))
        outInfo.uncompressed_size = value;
    if (outInfo.compressed_size == cInZip64Field && TakeZip64Value(field, at, value))
        outInfo.compressed_size = value;
    return UNZ_OK;
}

QString ZipEntryReader::UnsupportedMethodText(int inMethod, const QString& inName)
{
    return QStringLiteral("Unsupported compression method %1: %2").arg(QString::number(inMethod), inName);
}

int ZipEntryReader::Open(const QByteArray* inPassword)
{
    if (fOpen)
        Close();
    unz_file_info64 info;
    int result = GetCurrentEntryInfo(fArchive, info);
    if (result != UNZ_OK)
        return result;
    // Other methods would come out of the zip library's raw mode as their
    // compressed bytes.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return cUnsupportedMethod;
    const bool encrypted = (info.flag & cEncryptedFlag) != 0;
    if (encrypted && inPassword == nullptr)
        return UNZ_PARAMERROR;  // its bytes cannot be read without a password
    fExpectedCrc = static_cast<uint32_t>(info.crc);
    fExpectedSize = info.uncompressed_size;
    fCrc = 0;
    fSize = 0;
    fAtEnd = false;

    int method = 0;
    int level = 0;
    result = unzOpenCurrentFile2(fArchive, &method, &level, 1);
    if (result != UNZ_OK)
        return result;
    fOpen = true;
    fDataPosition = unzGetCurrentFileZStreamPos64(fArchive);
    if (!LocalSizesAgree(info)) {
        Close();
        return UNZ_BADZIPFILE;
    }
    fCompressedLeft = info.compressed_size;
    if (encrypted && !OpenCipher(*inPassword, info)) {
        Close();
        return UNZ_BADZIPFILE;
    }
    // A deflated entry without data (no compressed byte) is empty, as it is
    // for zlib's own readers of zip files.
    if (method == Z_DEFLATED && fCompressedLeft > 0) {
        fInflate = z_stream();
        if (inflateInit2(&fInflate, -MAX_WBITS) != Z_OK) {
            Close();
            return UNZ_INTERNALERROR;
        }
        fInflating = true;
        fInput.resize(static_cast<int>(qMin<uint64_t>(cRawInputSize, fCompressedLeft)));
    }
    return UNZ_OK;
}

// Where the local header leaves a size to its zip64 field, the field's size
// is the directory's: the zip library compares the local header's other
// sizes with the directory's, but not these. fDataPosition is set.
bool ZipEntryReader::LocalSizesAgree(const unz_file_info64& inInfo) const
{
    if ((inInfo.flag & cSizesFollowFlag) != 0)
        return true;  // the local header leaves the sizes to the data descriptor
    const int extraLength = unzGetLocalExtrafield(fArchive, nullptr, 0);
    if (extraLength <= 0)
        return extraLength == 0;
    // The local header's fixed part lies before its name and extra field,
    // which the data follow.
    unsigned char header[cLocalHeaderSize];
    const ZPOS64_T headerPosition = fDataPosition - cLocalHeaderSize - inInfo.size_filename - extraLength;
    if (fFile.ReadAt(headerPosition, header, cLocalHeaderSize) != static_cast<int>(cLocalHeaderSize) ||
        qFromLittleEndian<quint32>(header) != cLocalHeaderSignature)
        return false;
    const uint32_t compressed = qFromLittleEndian<quint32>(header + 18);
    const uint32_t uncompressed = qFromLittleEndian<quint32>(header + 22);
    if (compressed != cInZip64Field && uncompressed != cInZip64Field)
        return true;
    QByteArray extra(extraLength, '\0');
    if (unzGetLocalExtrafield(fArchive, extra.data(), static_cast<unsigned>(extraLength)) != extraLength)
        return false;
    const QByteArray field = Zip64Field(extra);
    int at = 0;
    uint64_t value = 0;
    if (uncompressed == cInZip64Field && TakeZip64Value(field, at, value) && value != inInfo.uncompressed_size)
        return false;
    return compressed != cInZip64Field || !TakeZip64Value(field, at, value) || value == inInfo.compressed_size;
}

// Sets up the cipher and checks the entry's encryption header with it.
bool ZipEntryReader::OpenCipher(const QByteArray& inPassword, const unz_file_info64& inInfo)
{
    fCipher.reset(new ZipTraditionalCipher(inPassword));
    unsigned char header[ZipTraditionalCipher::cHeaderSize];
    return ReadRaw(header, sizeof(header)) == static_cast<int>(sizeof(header)) &&
           fCipher->CheckHeader(header, ZipTraditionalCipher::CheckByteOf(static_cast<uint32_t>(inInfo.flag),
                                                                          static_cast<uint32_t>(inInfo.crc),
                                                                          static_cast<uint32_t>(inInfo.dosDate)));
}

// Reads up to inLength raw bytes of the entry, never past its compressed
// size: the count, 0 when every compressed byte was read, or UNZ_ERRNO when
// the archive ends (or fails) before them.
int ZipEntryReader::ReadRaw(unsigned char* outBuffer, unsigned inLength)
{
    const unsigned wanted = static_cast<unsigned>(qMin<uint64_t>(inLength, fCompressedLeft));
    if (wanted == 0)
        return 0;
    const int got = fFile.ReadAt(fDataPosition, outBuffer, wanted);
    if (got != static_cast<int>(wanted))
        return UNZ_ERRNO;
    fDataPosition += wanted;
    fCompressedLeft -= wanted;
    return got;
}

// Reads the entry's data: decrypts them when it is encrypted, and inflates
// them when it is deflated, straight into outBuffer.
int ZipEntryReader::ReadEntryData(unsigned char* outBuffer, unsigned inLength)
{
    if (fAtEnd || inLength == 0)
        return 0;
    if (!fInflating) {
        const int got = ReadRaw(outBuffer, inLength);
        if (got > 0 && fCipher)
            fCipher->Decrypt(outBuffer, got);
        return got;
    }
    fInflate.next_out = outBuffer;
    fInflate.avail_out = inLength;
    while (fInflate.avail_out > 0) {
        if (fInflate.avail_in == 0 && fCompressedLeft > 0) {
            const int got =
                ReadRaw(reinterpret_cast<unsigned char*>(fInput.data()), static_cast<unsigned>(fInput.size()));
            if (got < 0)
                return got;
            auto* input = reinterpret_cast<unsigned char*>(fInput.data());
            if (fCipher)
                fCipher->Decrypt(input, got);
            fInflate.next_in = input;
            fInflate.avail_in = static_cast<uInt>(got);
        }
        // Z_FINISH: an entry that ends within this call needs no window, so
        // zlib neither allocates one nor copies the output into it. A call
        // that does not end the stream says Z_BUF_ERROR and goes on. When
        // every compressed byte has been taken, zlib may still hold output
        // (the rest of a match, the end of the block in its bit buffer):
        // calls without input deliver it until nothing more comes.
        const uLong before = fInflate.total_out;
        const int status = inflate(&fInflate, Z_FINISH);
        if (status == Z_STREAM_END) {
            fAtEnd = true;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR)
            return status < 0 ? status : Z_DATA_ERROR;  // Z_NEED_DICT too
        if (fInflate.avail_in == 0 && fCompressedLeft == 0 && fInflate.total_out == before)
            return Z_DATA_ERROR;  // the compressed data end before the deflate stream does
    }
    return static_cast<int>(inLength - fInflate.avail_out);
}

int ZipEntryReader::Read(void* outBuffer, unsigned inLength)
{
    if (!fOpen)
        return UNZ_PARAMERROR;
    auto* out = static_cast<unsigned char*>(outBuffer);
    const int got = ReadEntryData(out, inLength);
    if (got == 0 && inLength > 0)
        fAtEnd = true;
    if (got > 0) {
        fCrc = static_cast<uint32_t>(crc32(fCrc, out, static_cast<uInt>(got)));
        fSize += static_cast<uint64_t>(got);
    }
    return got;
}

int ZipEntryReader::Close()
{
    if (!fOpen)
        return UNZ_PARAMERROR;
    fOpen = false;
    int result = unzCloseCurrentFile(fArchive);
    if (fInflating)
        inflateEnd(&fInflate);
    fInflating = false;
    fCipher.reset();
    fInput.clear();
    if (result == UNZ_OK && fAtEnd && (fCrc != fExpectedCrc || fSize != fExpectedSize))
        result = UNZ_CRCERROR;
    return result;
}

}  // namespace Orlavex
