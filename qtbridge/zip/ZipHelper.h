// Static zip compression and extraction, and the naming rules that every
// part of the zip layer shares: entry names decoded from the name record of
// the extra field, from UTF-8 or from the OEM code page, and encoded for new
// entries in UTF-8 (flag 0x0800) or in the OEM code page with the record
// beside them; external attributes to and from file permissions.
//
// Extraction is not reentrant: s_filesList and extractedFilesCount are
// process-wide, so only one extraction may run at a time.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace Orlavex {
class ZipArchive;
class ZipArchiveFile;
class ZipArchiver;
}

class ZipHelper {
public:
    ZipHelper() {}
    ~ZipHelper() {}

    static bool compressItem(const QString& inItem, const QString& inArchive, bool inEncrypt,
                             const QString& inPassword, int inLevel, const QString& inRootName, bool inUtf8Names);
    static bool compressFolderContents(const QString& inFolder, const QString& inArchive, bool inEncrypt,
                                       const QString& inPassword, int inLevel, bool inUtf8Names);
    static bool extractFiles(const QString& inArchive, const QString& inDestination, bool inUsePassword,
                             const QString& inPassword, bool inFlatten, int inPermissions);
    static bool extractFiles(const QString& inArchive, const QStringList& inFileNames, const QString& inDestination,
                             bool inUsePassword, const QString& inPassword, int inPermissions);

protected:
    friend class Orlavex::ZipArchive;
    friend class Orlavex::ZipArchiver;

    // ---- Names and attributes ----
    // The name record: D3 D7, a big-endian int32 N, then N bytes (EF BB BF and
    // the name in UTF-8).
    static QByteArray createExtraField(const QString& inName);
    static bool parseExtraField(char* inData, int inLength, QString& outName);
    // The name in the OEM code page ("_" for what the code page lacks).
    static QByteArray encodeZipName(const QString& inName);
    static QString decodeZipName(const QByteArray& inBytes);
    // The UTF-16 units of the path and two zero bytes: the path form of the
    // zip library's wide-character file functions.
    static QByteArray toChar(QString inPath);
    // The bytes of a password as every part of the zip layer encrypts and
    // decrypts with it: UTF-8, as Info-ZIP zip and unzip take a password
    // typed on a UTF-8 system, whatever the local 8-bit code page is.
    static QByteArray passwordBytes(const QString& inPassword);
    static void getExternalFileAttributes(const QFileInfo& inFile, zip_fileinfo* ioInfo, int inPermissions);
    static QFile::Permissions permissionsFromExternalAttributes(uLong inAttributes, int inPermissions);
    static uLong externalAttributesFromPermissions(QFile::Permissions inPermissions);

    // Reads the current entry's information and decoded, normalised name
    // (name record, else UTF-8 when valid, else OEM). UNZ_OK; a zip library
    // error; or cNameTooLong when the name or the extra field is longer than
    // 65536 bytes (the entry has no usable name).
    enum { cNameTooLong = 1 };
    static int readCurrentEntryName(unzFile inArchive, unz_file_info& outInfo, QString& outName);
    static QString decodeEntryName(const QByteArray& inRawName, const QByteArray& inExtraField);
    // The bytes and extra field of a new entry's name: UTF-8 (flag 0x0800, no
    // extra field) or OEM with the name record.
    static QByteArray entryNameBytes(const QString& inName, bool inUtf8, QByteArray& outExtraField,
                                     uint32_t& outFlags);
    // False for a name that would leave the destination folder when joined
    // to it: empty, absolute, with a drive, UNC or device prefix, or with a
    // ".." component. Both separators count.
    static bool isEntryPathSafe(const QString& inName);
    // A folder entry: empty file part (after the last "/" or backslash) or
    // the folder bit 0x10 of the external attributes.
    static bool isFolderEntry(const QString& inName, uLong inExternalAttributes);

    // ---- Compression and extraction steps ----
    static bool addDirToZip(const QString& inFolder, const QString& inArchive, bool inEncrypt,
                            const QString& inPassword, int inLevel, bool inContentsOnly, const QString& inRootName,
                            bool inUtf8Names, bool inZip64);
    static bool addFilesToZip(const QFileInfoList& inItems, const QString& inArchive, const QDir& inBase,
                              bool inEncrypt, const QString& inPassword, int inLevel, const QString& inRootName,
                              bool inUtf8Names, bool inZip64);
    static QFileInfoList getEntryList(const QDir& inFolder);
    // Every item below the folder that a compression of it adds, breadth
    // first: getEntryList of the folder, then of each folder found (a link
    // to a folder is entered like the folder, unless it leads back to a
    // folder above it: a loop is added once and not entered).
    static QFileInfoList getItemsBelow(const QString& inFolder);
    // The bytes of data the compression of the folder adds (the files of
    // getItemsBelow).
    static int64_t getDirSize(const QString& inFolder);
    static int getFileCrc(const QString& inPath, char* ioBuffer, unsigned inSize, uint32_t& outCrc,
                          const QString& inContext = QStringLiteral("ZipHelper::getFileCrc"));
    static int fileTime(const QString& inPath, tm_zip* inIgnored, uLong* outDosDate);
    // inFile: the file under inArchive, from which the entries' data are read
    // (fill_win32_filefunc64W).
    static int doExtract(unzFile inArchive, const Orlavex::ZipArchiveFile& inFile, bool inWithoutPaths,
                         const QByteArray* inPassword, const QDir& inDest, bool inFlatten, int inPermissions);
    static int doExtractCurrentFile(unzFile inArchive, const Orlavex::ZipArchiveFile& inFile, bool inWithoutPaths,
                                    const QByteArray* inPassword, const QDir& inDest, bool inFlatten,
                                    QStringList& ioFolders, int inPermissions);
    static bool makeDir(const QString& inPath);
    // Adds one file or folder as the entry inName to an open archive, reading
    // through ioBuffer: the date, attributes, name rules and (with a password)
    // the CRC pass, then the entry itself. Failures are logged with
    // inContext. ZIP_OK or the first error; after an error the entry may be
    // left open (the zip library closes it with the next entry or the archive).
    static int addItemToZip(zipFile inArchive, const QFileInfo& inItem, const QString& inName,
                            const QByteArray* inPassword, int inLevel, bool inUtf8Names, bool inZip64,
                            QByteArray& ioBuffer, const QString& inContext, const QString& inCrcContext);
    // The path as the Windows calls take it: the file handler's long form,
    // without the "\\?\" prefix our zip file functions also take off.
    static QString windowsPath(const QString& inPath);
    static void changeFileDate(const QString& inPath, uLong inDosDate, tm_unz* inIgnored);

    static QStringList s_filesList;
    static int extractedFilesCount;
};
