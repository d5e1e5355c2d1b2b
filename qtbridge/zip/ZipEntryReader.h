// Reads the current entry of an archive opened with unzOpen2_64 over our
// file functions, with the calling pattern of unzOpenCurrentFilePassword,
// unzReadCurrentFile and unzCloseCurrentFile. The zip library opens the
// entry in its raw mode (checking the local header against the directory);
// the entry's data are then read here from the archive file, within the
// compressed size the entry states, decrypted (ZipTraditionalCipher, since
// the zip library we build on refuses every password), inflated with zlib
// straight into the caller's buffer and checked against their CRC and size:
// a read that asks for the whole entry inflates it in one call.
//
// The sizes come from the directory, or from its zip64 field where the
// directory leaves them to it (the zip library keeps the field's marker
// 0xFFFFFFFF as the sizes on 64-bit Linux); a zip64 field of the local
// header must agree with them. Only stored and deflated entries are read.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <minizip/unzip.h>
#include <zlib.h>

#include "qtbridge/zip/ZipTraditionalCipher.h"

namespace Orlavex {

class ZipArchiveFile;

class ZipEntryReader {
public:
    // Open's result for an entry in a method other than stored (0) and
    // deflate (8): no inflater here reads it.
    static const int cUnsupportedMethod = -110;

    // inFile: the file under inArchive (fill_win32_filefunc64W).
    ZipEntryReader(unzFile inArchive, const ZipArchiveFile& inFile);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Opens the current entry. inPassword null: no password. A wrong password
    // is found at once by the check byte in most cases (UNZ_BADZIPFILE), else
    // by the CRC check at Close. Returns UNZ_OK, cUnsupportedMethod or a
    // negative error of the zip library.
    int Open(const QByteArray* inPassword);
    // Bytes read (> 0), 0 at the end of the entry, or a negative error.
    int Read(void* outBuffer, unsigned inLength);
    // Closes the entry: UNZ_CRCERROR when it was read to its end and its CRC
    // or size does not match (data that end early included), else the zip
    // library's result.
    int Close();

    // The current entry's information with its sizes taken from the
    // directory's zip64 field where the directory leaves them to it.
    static int GetCurrentEntryInfo(unzFile inArchive, unz_file_info64& outInfo);
    // The log text of an entry refused with cUnsupportedMethod.
    static QString UnsupportedMethodText(int inMethod, const QString& inName);

private:
    bool LocalSizesAgree(const unz_file_info64& inInfo) const;
    int ReadRaw(unsigned char* outBuffer, unsigned inLength);
    bool OpenCipher(const QByteArray& inPassword, const unz_file_info64& inInfo);
    int ReadEntryData(unsigned char* outBuffer, unsigned inLength);

    unzFile fArchive;
    const ZipArchiveFile& fFile;
    bool fOpen = false;
    uint32_t fExpectedCrc = 0;
    uint64_t fExpectedSize = 0;
    uint32_t fCrc = 0;
    uint64_t fSize = 0;
    bool fAtEnd = false;
    // Where the compressed data not read yet begin, and how many are left.
    ZPOS64_T fDataPosition = 0;
    uint64_t fCompressedLeft = 0;
    std::unique_ptr<ZipTraditionalCipher> fCipher;  // an encrypted entry
    bool fInflating = false;                        // a deflated entry with data
    z_stream fInflate = {};
    QByteArray fInput;
};

}  // namespace Orlavex
