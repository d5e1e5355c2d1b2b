#include "qtbridge/zip/ZipEntryWriter.h"

namespace Orlavex {

namespace {
const int cOutputSize = 65536;
const int cMemoryLevel = 8;
const uLong cVersionMadeBy = 0;  // MS-DOS attributes
}

ZipEntryWriter::ZipEntryWriter(zipFile inArchive) : fArchive(inArchive) {}

ZipEntryWriter::~ZipEntryWriter()
{
    if (fDeflating)
        deflateEnd(&fDeflate);
}

bool ZipEntryWriter::NeedsZip64(int64_t inSize)
{
    const uint64_t cSizeMarker = 0xFFFFFFFFu;
    if (inSize < 0)
        return false;
    if (static_cast<uint64_t>(inSize) >= cSizeMarker)
        return true;
    // zlib's bound is an unsigned long: where that has 32 bits, a bound past
    // them wraps to less than the size itself.
    const uLong size = static_cast<uLong>(inSize);
    const uLong bound = compressBound(size);
    return bound < size || static_cast<uint64_t>(bound) + ZipTraditionalCipher::cHeaderSize >= cSizeMarker;
}

int ZipEntryWriter::Open(const ZipNewEntry& inEntry)
{
    // Sizes of 0xFFFFFFFF and more fit only the zip64 field, and the local
    // header gets that field only when the entry is opened with zip64.
    fZip64 = inEntry.fZip64 || NeedsZip64(inEntry.fDataSize);
    fWritten = 0;
    const int method = inEntry.fLevel == 0 ? 0 : Z_DEFLATED;
    fEncrypting = inEntry.fPassword != nullptr;
    const void* extra = inEntry.fExtraField.isEmpty() ? nullptr : inEntry.fExtraField.constData();
    const uInt extraSize = static_cast<uInt>(inEntry.fExtraField.size());
    // With a password the library writes the raw bytes produced here; bit 0 of
    // the flags marks the entry as encrypted.
    const uLong flags = inEntry.fFlags | (fEncrypting ? 1u : 0u);
    const int result = zipOpenNewFileInZip4_64(
        fArchive, inEntry.fName.constData(), &inEntry.fInfo, extra, extraSize, extra, extraSize, nullptr, method,
        inEntry.fLevel, fEncrypting ? 1 : 0, -MAX_WBITS, cMemoryLevel, Z_DEFAULT_STRATEGY, nullptr, 0,
        cVersionMadeBy, flags, fZip64 ? 1 : 0);
    if (result != ZIP_OK)
        return result;
    fOpen = true;
    fError = ZIP_OK;
    if (!fEncrypting)
        return ZIP_OK;

    fCipher.reset(new ZipTraditionalCipher(*inEntry.fPassword));
    QByteArray header = fCipher->MakeHeader(static_cast<unsigned char>(inEntry.fCrcForCrypting >> 24));
    fCrc = 0;
    fSize = 0;
    fOutput.resize(cOutputSize);
    if (method == Z_DEFLATED) {
        fDeflate = z_stream();
        if (deflateInit2(&fDeflate, inEntry.fLevel, Z_DEFLATED, -MAX_WBITS, cMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            return fError = ZIP_INTERNALERROR;
        fDeflating = true;
    }
    return fError = zipWriteInFileInZip(fArchive, header.constData(), static_cast<unsigned>(header.size()));
}

// Encrypts in place and hands the bytes to the library.
int ZipEntryWriter::WriteEncrypted(unsigned char* ioData, unsigned inLength)
{
    if (inLength == 0)
        return ZIP_OK;
    fCipher->Encrypt(ioData, inLength);
    return zipWriteInFileInZip(fArchive, ioData, inLength);
}

int ZipEntryWriter::Deflate(int inFlush)
{
    auto* output = reinterpret_cast<unsigned char*>(fOutput.data());
    for (;;) {
        fDeflate.next_out = output;
        fDeflate.avail_out = static_cast<uInt>(fOutput.size());
        const int status = deflate(&fDeflate, inFlush);
        if (status == Z_STREAM_ERROR)
            return ZIP_INTERNALERROR;
        const unsigned produced = static_cast<unsigned>(fOutput.size()) - fDeflate.avail_out;
        const int result = WriteEncrypted(output, produced);
        if (result != ZIP_OK)
            return result;
        if (inFlush == Z_FINISH ? status == Z_STREAM_END : fDeflate.avail_out != 0)
            return ZIP_OK;
    }
}

int ZipEntryWriter::Write(const void* inData, unsigned inLength)
{
    if (!fOpen)
        return ZIP_PARAMERROR;
    // An entry whose size was not known (or not told) when it was opened
    // without zip64: the library would close it with sizes its header
    // cannot hold, and readers could not read it.
    if (!fZip64 && NeedsZip64(static_cast<int64_t>(fWritten + inLength)))
        return fError = cNeedsZip64;
    fWritten += inLength;
    if (!fEncrypting)
        return zipWriteInFileInZip(fArchive, inData, inLength);
    if (fError != ZIP_OK)
        return fError;
    auto* data = static_cast<const unsigned char*>(inData);
    fCrc = static_cast<uint32_t>(crc32(fCrc, data, inLength));
    fSize += inLength;
    if (fDeflating) {
        fDeflate.next_in = const_cast<unsigned char*>(data);
        fDeflate.avail_in = inLength;
        return fError = Deflate(Z_NO_FLUSH);
    }
    unsigned done = 0;
    while (done < inLength && fError == ZIP_OK) {
        const unsigned part = qMin(inLength - done, static_cast<unsigned>(fOutput.size()));
        memcpy(fOutput.data(), data + done, part);
        fError = WriteEncrypted(reinterpret_cast<unsigned char*>(fOutput.data()), part);
        done += part;
    }
    return fError;
}

int ZipEntryWriter::Close()
{
    if (!fOpen)
        return ZIP_PARAMERROR;
    fOpen = false;
    if (!fEncrypting) {
        const int result = zipCloseFileInZip(fArchive);
        return fError != ZIP_OK ? fError : result;
    }
    if (fDeflating) {
        if (fError == ZIP_OK) {
            fDeflate.next_in = nullptr;
            fDeflate.avail_in = 0;
            fError = Deflate(Z_FINISH);
        }
        deflateEnd(&fDeflate);
        fDeflating = false;
    }
    fCipher.reset();
    fOutput.clear();
    const int result = zipCloseFileInZipRaw64(fArchive, fSize, fCrc);
    return fError != ZIP_OK ? fError : result;
}

}  // namespace Orlavex
