#include "qtbridge/zip/ZipEntryReader.h"

namespace Orlavex {

namespace {
// Raw data are read in pieces of at most this size: each inflate call that
// does not finish the entry copies up to 32 KB of its output into zlib's
// window, so fewer, larger pieces copy less.
const unsigned cRawInputSize = 65536;
// The zip library on 64-bit Linux does not take a zip64 size from the extra
// field: the size stays at this marker, and it cannot check the CRC itself.
const ZPOS64_T cZip64Marker = 0xFFFFFFFFu;
}

ZipEntryReader::ZipEntryReader(unzFile inArchive) : fArchive(inArchive) {}

ZipEntryReader::~ZipEntryReader()
{
    if (fOpen)
        Close();
}

int ZipEntryReader::Open(const QByteArray* inPassword)
{
    if (fOpen)
        Close();
    unz_file_info64 info;
    int result = unzGetCurrentFileInfo64(fArchive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    if ((info.flag & 1u) != 0 && inPassword == nullptr)
        return UNZ_PARAMERROR;  // encrypted: its bytes cannot be read without a password
    const bool encrypted = (info.flag & 1u) != 0;
    fRaw = encrypted || info.compression_method == Z_DEFLATED;
    fExpectedCrc = static_cast<uint32_t>(info.crc);
    fExpectedSize = info.uncompressed_size;
    fCheckingCrc = fRaw || fExpectedSize == cZip64Marker;
    fCrc = 0;
    fSize = 0;
    fAtEnd = false;
    fEndedShort = false;
    if (!fRaw) {
        result = unzOpenCurrentFile(fArchive);
        fOpen = result == UNZ_OK;
        return result;
    }

    int level = 0;
    result = unzOpenCurrentFile2(fArchive, &fMethod, &level, 1);
    if (result != UNZ_OK)
        return result;
    fOpen = true;
    if (fMethod != 0 && fMethod != Z_DEFLATED) {
        Close();
        return UNZ_BADZIPFILE;
    }
    if (encrypted && !OpenCipher(*inPassword, info)) {
        Close();
        return UNZ_BADZIPFILE;
    }
    if (fMethod == Z_DEFLATED) {
        fInflate = z_stream();
        if (inflateInit2(&fInflate, -MAX_WBITS) != Z_OK) {
            Close();
            return UNZ_INTERNALERROR;
        }
        fInflating = true;
        fInput.resize(static_cast<int>(qMin<ZPOS64_T>(cRawInputSize, qMax<ZPOS64_T>(info.compressed_size, 1))));
    }
    return UNZ_OK;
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

// Reads raw bytes until inLength arrived or the entry's data end.
int ZipEntryReader::ReadRaw(unsigned char* outBuffer, unsigned inLength)
{
    unsigned total = 0;
    while (total < inLength) {
        const int got = unzReadCurrentFile(fArchive, outBuffer + total, inLength - total);
        if (got < 0)
            return got;
        if (got == 0)
            break;
        total += static_cast<unsigned>(got);
    }
    return static_cast<int>(total);
}

// Reads an entry opened in raw mode: decrypts when it is encrypted, and
// inflates when it is deflated, straight into outBuffer.
int ZipEntryReader::ReadEntryData(unsigned char* outBuffer, unsigned inLength)
{
    if (fAtEnd || inLength == 0)
        return 0;
    if (!fInflating) {
        const int got = unzReadCurrentFile(fArchive, outBuffer, inLength);
        if (got <= 0) {
            fAtEnd = got == 0;
            return got;
        }
        if (fCipher)
            fCipher->Decrypt(outBuffer, got);
        return got;
    }
    fInflate.next_out = outBuffer;
    fInflate.avail_out = inLength;
    while (fInflate.avail_out > 0) {
        if (fInflate.avail_in == 0) {
            const int got = unzReadCurrentFile(fArchive, fInput.data(), static_cast<unsigned>(fInput.size()));
            if (got < 0)
                return got;
            if (got == 0)
                return Z_DATA_ERROR;  // the compressed data end before the deflate stream does
            auto* input = reinterpret_cast<unsigned char*>(fInput.data());
            if (fCipher)
                fCipher->Decrypt(input, got);
            fInflate.next_in = input;
            fInflate.avail_in = static_cast<uInt>(got);
        }
        // Z_FINISH: an entry that ends within this call needs no window, so
        // zlib neither allocates one nor copies the output into it. A call
        // that runs out of input or room says Z_BUF_ERROR and goes on.
        const int status = inflate(&fInflate, Z_FINISH);
        if (status == Z_STREAM_END) {
            fAtEnd = true;
            break;
        }
        const bool needsMore = status == Z_BUF_ERROR && (fInflate.avail_in == 0 || fInflate.avail_out == 0);
        if (status != Z_OK && !needsMore)
            return (status < 0 && status != Z_BUF_ERROR) ? status : Z_DATA_ERROR;  // Z_NEED_DICT too
    }
    return static_cast<int>(inLength - fInflate.avail_out);
}

int ZipEntryReader::Read(void* outBuffer, unsigned inLength)
{
    if (!fOpen)
        return UNZ_PARAMERROR;
    auto* out = static_cast<unsigned char*>(outBuffer);
    const int got = fRaw ? ReadEntryData(out, inLength) : unzReadCurrentFile(fArchive, outBuffer, inLength);
    if (got == 0) {
        fAtEnd = true;
        // The zip library checks the CRC only when the entry gave the size it
        // states; a deflate stream that ends before that ends the entry too.
        if (!fCheckingCrc && unzeof(fArchive) != 1)
            fEndedShort = true;
    }
    if (got > 0 && fCheckingCrc) {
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
    if (fRaw) {
        if (fInflating)
            inflateEnd(&fInflate);
        fInflating = false;
        fCipher.reset();
        fInput.clear();
    }
    if (result == UNZ_OK && fAtEnd &&
        (fEndedShort ||
         (fCheckingCrc && (fCrc != fExpectedCrc || (fExpectedSize != cZip64Marker && fSize != fExpectedSize)))))
        result = UNZ_CRCERROR;
    return result;
}

}  // namespace Orlavex
