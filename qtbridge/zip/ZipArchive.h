// Reads a zip archive entry by entry, in the order of its central directory:
// decodes each entry's name and extracts the current entry into a folder or
// into memory, optionally with a password (traditional PKWARE encryption).
// Calling order: StartIterate, then AtEnd / GetCurrentFileName / extract /
// Next. Errors meant for a user go to GetLastError (extraction to a folder
// only); library errors are logged with log_assert. Nothing throws.
#pragma once

#include <QObject>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <minizip/unzip.h>

#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace Orlavex {

class ZipArchive : public QObject {
    Q_OBJECT

public:
    explicit ZipArchive(const QString& inArchivePath);
    ~ZipArchive() override;

    // (Re)starts the walk; the entry count, 0 when the archive cannot be read.
    int StartIterate() const;
    bool Next() const;
    bool AtEnd() const;
    void SetAtEnd();
    int GetCurrentIndex() const;
    QString GetCurrentFileName() const;
    // The current entry's path below the destination as ExtractCurrentFile
    // writes it: the name with every backslash as "/" (a folder's keeps its
    // trailing "/").
    QString GetCurrentExtractName() const;

    // Writes the current entry below inDestination. Entries whose names lead
    // outside the destination are refused, and so are entries in a method
    // other than stored and deflate. inPermissions has no effect.
    bool ExtractCurrentFile(const QString& inDestination, const QString& inPassword, int inPermissions) const;
    // The current entry's size once extracted, as the archive's directory
    // states it (64-bit: a zip64 entry may state more than 4 GiB, in the
    // directory's zip64 field); -1 when it cannot be read.
    qint64 GetCurrentUncompressedSize() const;
    // The current entry's bytes; empty unless the entry was read to its end
    // and passed the CRC check. At most the largest size a QByteArray holds.
    QByteArray ExtractCurrentToMemory(const QString& inPassword) const;
    // The same, with at most inMaxSize bytes: an entry that states a larger
    // size is refused before anything is inflated, and one that inflates
    // past it is refused when it does, so no more than inMaxSize bytes and
    // one chunk are ever held. A refused entry gives empty bytes, and
    // outTooLarge (when given) says whether that was the reason.
    QByteArray ExtractCurrentToMemory(const QString& inPassword, qint64 inMaxSize, bool* outTooLarge = nullptr) const;
    // The bytes of the first entry whose name the pattern matches exactly.
    QByteArray ExtractToMemory(const QRegExp& inPattern, const QString& inPassword) const;
    QStringList GetFileList() const;
    const QString& GetLastError() const;
    // Why the archive's file could not be opened at the last open that
    // failed there: the Windows error (ERROR_NOT_ENOUGH_MEMORY, ...); 0 when
    // the file opened, so that a failed open lies in the archive's contents,
    // or before an open. The reading functions give what they give for an
    // unreadable archive either way; the caller tells memory that ran out
    // from a damaged archive by this.
    uint32_t GetFileOpenError() const;

private:
    bool OpenArchive() const;
    void CloseArchive() const;
    bool UpdateCurrentInfo() const;
    bool ParseExtraField(char* inData, int inLength, QString& outName) const;
    char* Chunk() const;

    mutable QString fArchivePath;
    mutable unzFile fHandle = nullptr;
    mutable ZipArchiveFile fFile;  // the file under fHandle
    mutable int fCurrentIndex = 0;
    mutable int fEntryCount = 0;
    mutable unz_file_info fCurrentInfo = {};
    mutable QString fCurrentName;
    mutable bool fCurrentNameRead = false;  // false: the entry's record could not be read
    mutable QString fLastError;
    mutable QByteArray fChunk;
};

}  // namespace Orlavex
