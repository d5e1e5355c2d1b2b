// Writes one new entry of an archive opened with zipOpen2_64, with the
// calling pattern of zipOpenNewFileInZip4_64, zipWriteInFileInZip and
// zipCloseFileInZip. Entries without a password go through those calls; an
// encrypted entry is written in the zip library's raw mode: deflated here
// with zlib (raw deflate, window bits -15, memory level 8), encrypted with
// ZipTraditionalCipher behind its 12-byte header, and closed with its CRC and
// size, since the zip library we build on writes encrypted entries that
// other tools reject.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

#include <minizip/zip.h>
#include <zlib.h>

#include "qtbridge/zip/ZipTraditionalCipher.h"

namespace Orlavex {

struct ZipNewEntry {
    QByteArray fName;          // name bytes as stored
    zip_fileinfo fInfo = {};   // date and external attributes
    QByteArray fExtraField;    // written as local and as central extra field
    int fLevel = -1;           // 0 stores, else deflates at that level (-1 zlib's default)
    // Zip64 sizes asked for. An entry whose fDataSize needs them gets them
    // whatever this says.
    bool fZip64 = false;
    // The bytes the entry will hold, when known before writing; -1 when not.
    int64_t fDataSize = -1;
    uint32_t fFlags = 0;       // general-purpose flags to add (0x0800: UTF-8 name)
    const QByteArray* fPassword = nullptr;  // null: no encryption
    uint32_t fCrcForCrypting = 0;           // the CRC of the data, known before writing
};

class ZipEntryWriter {
public:
    explicit ZipEntryWriter(zipFile inArchive);
    ~ZipEntryWriter();
    ZipEntryWriter(const ZipEntryWriter&) = delete;
    ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

    // Returned by Write for the bytes that would take an entry without
    // zip64 sizes past what its 32-bit sizes hold.
    static constexpr int cNeedsZip64 = -111;

    // Whether an entry of inSize bytes needs zip64 sizes: the size, or the
    // most its data can take in the archive (deflate's worst case and the
    // 12-byte header of encryption), reaches 0xFFFFFFFF, the sizes' marker.
    static bool NeedsZip64(int64_t inSize);

    // ZIP_OK or a negative error.
    int Open(const ZipNewEntry& inEntry);
    // ZIP_OK or a negative error; cNeedsZip64 (and nothing written) when an
    // entry opened without zip64 sizes would grow to need them.
    int Write(const void* inData, unsigned inLength);
    int Close();

private:
    int Deflate(int inFlush);
    int WriteEncrypted(unsigned char* ioData, unsigned inLength);

    zipFile fArchive;
    bool fOpen = false;
    bool fEncrypting = false;
    std::unique_ptr<ZipTraditionalCipher> fCipher;
    bool fDeflating = false;
    z_stream fDeflate = {};
    QByteArray fOutput;
    bool fZip64 = false;
    uint64_t fWritten = 0;  // bytes of data taken by Write
    uint32_t fCrc = 0;
    uint64_t fSize = 0;
    int fError = ZIP_OK;
};

}  // namespace Orlavex
