// Reads the current entry of an archive opened with unzOpen2_64, with the
// calling pattern of unzOpenCurrentFilePassword, unzReadCurrentFile and
// unzCloseCurrentFile. Stored entries without encryption go through those
// calls. Deflated and encrypted entries are read in the zip library's raw
// mode, decrypted (ZipTraditionalCipher, since the zip library we build on
// refuses every password), inflated with zlib straight into the caller's
// buffer and checked against their CRC and size here: a read that asks for
// the whole entry inflates it in one call, without the zip library's
// pieces.
#pragma once

#include <QByteArray>

#include <memory>

#include <minizip/unzip.h>
#include <zlib.h>

#include "qtbridge/zip/ZipTraditionalCipher.h"

namespace Orlavex {

class ZipEntryReader {
public:
    explicit ZipEntryReader(unzFile inArchive);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Opens the current entry. inPassword null: no password. A wrong password
    // is found at once by the check byte in most cases (UNZ_BADZIPFILE), else
    // by the CRC check at Close. Returns UNZ_OK or a negative error.
    int Open(const QByteArray* inPassword);
    // Bytes read (> 0), 0 at the end of the entry, or a negative error.
    int Read(void* outBuffer, unsigned inLength);
    // Closes the entry: UNZ_CRCERROR when it was read to its end and its CRC
    // or size does not match (data that end early included), else the zip
    // library's result.
    int Close();

private:
    int ReadRaw(unsigned char* outBuffer, unsigned inLength);
    bool OpenCipher(const QByteArray& inPassword, const unz_file_info64& inInfo);
    int ReadEntryData(unsigned char* outBuffer, unsigned inLength);

    unzFile fArchive;
    bool fOpen = false;
    bool fRaw = false;  // read in the zip library's raw mode: decrypted and inflated here
    bool fCheckingCrc = false;  // the CRC is checked here, not by the zip library
    uint32_t fExpectedCrc = 0;
    uint64_t fExpectedSize = 0;
    uint32_t fCrc = 0;
    uint64_t fSize = 0;
    bool fAtEnd = false;
    bool fEndedShort = false;  // the data ended before the size the entry states
    // Only in raw mode (the cipher only for an encrypted entry):
    std::unique_ptr<ZipTraditionalCipher> fCipher;
    int fMethod = 0;
    bool fInflating = false;
    z_stream fInflate = {};
    QByteArray fInput;
};

}  // namespace Orlavex
