#include "qtbridge/zip/ZipEntryReader.h"

namespace Orlavex {

namespace {
// Raw data are read in the zip library's own block size.
const int cRawInputSize = 16384;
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
    fDecrypting = (info.flag & 1u) != 0;
    fExpectedCrc = static_cast<uint32_t>(info.crc);
    fExpectedSize = info.uncompressed_size;
    fCheckingCrc = fDecrypting || fExpectedSize == cZip64Marker;
    fCrc = 0;
    fSize = 0;
    fAtEnd = false;
    fEndedShort = false;
    if (!fDecrypting) {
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
    fCipher.reset(new ZipTraditionalCipher(*inPassword));
    unsigned char header[ZipTraditionalCipher::cHeaderSize];
    if (ReadRaw(header, sizeof(header)) != static_cast<int>(sizeof(header)) ||
        !fCipher->CheckHeader(header, ZipTraditionalCipher::CheckByteOf(static_cast<uint32_t>(info.flag),
                                                                         static_cast<uint32_t>(info.crc),
                                                                         static_cast<uint32_t>(info.dosDate)))) {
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
        fInput.resize(cRawInputSize);
    }
    return UNZ_OK;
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

int ZipEntryReader::ReadDecrypted(unsigned char* outBuffer, unsigned inLength)
{
    if (fAtEnd || inLength == 0)
        return 0;
    if (!fInflating) {
        const int got = unzReadCurrentFile(fArchive, outBuffer, inLength);
        if (got <= 0) {
            fAtEnd = got == 0;
            return got;
        }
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
            fCipher->Decrypt(input, got);
            fInflate.next_in = input;
            fInflate.avail_in = static_cast<uInt>(got);
        }
        const int status = inflate(&fInflate, Z_SYNC_FLUSH);
        if (status == Z_STREAM_END) {
            fAtEnd = true;
            break;
        }
        if (status != Z_OK)
            return (status < 0 && status != Z_BUF_ERROR) ? status : Z_DATA_ERROR;  // Z_NEED_DICT too
    }
    return static_cast<int>(inLength - fInflate.avail_out);
}

int ZipEntryReader::Read(void* outBuffer, unsigned inLength)
{
    if (!fOpen)
        return UNZ_PARAMERROR;
    auto* out = static_cast<unsigned char*>(outBuffer);
    const int got = fDecrypting ? ReadDecrypted(out, inLength) : unzReadCurrentFile(fArchive, outBuffer, inLength);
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
    if (fDecrypting) {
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
