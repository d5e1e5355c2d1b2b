// Writes a zip archive one entry at a time: StartWriting (a new archive, or
// adding to an existing one), AddFile / AddFileWithIerarchy, FinishWriting.
// With a password every entry gets traditional PKWARE encryption. Failures
// are logged and reported by false; nothing throws. A copy shares the open
// archive: only one of them may add to it and finish it.
#pragma once

#include <QByteArray>
#include <QString>

#include <minizip/zip.h>

namespace Orlavex {

class ZipArchiver {
public:
    explicit ZipArchiver(const QString& inArchivePath);
    virtual ~ZipArchiver();

    bool StartWriting(bool inAppend, const QString& inPassword, int inLevel);
    // inPermissions has no effect.
    bool AddFile(const QString& inFile, const QString& inName, int inPermissions, bool inZip64, bool inUtf8Name);
    // Writes the folder entries that lead to inName ("a/", "a/b/"), then the
    // file; backslashes in inName count as "/". Names are UTF-8.
    bool AddFileWithIerarchy(const QString& inFile, QString inName, int inPermissions, bool inZip64);
    bool FinishWriting();

private:
    QString fArchivePath;
    zipFile fHandle = nullptr;
    QByteArray fComment;  // of the archive added to, written again on finishing
    bool fUsePassword = false;
    QString fPassword;
    int fLevel = -1;
};

}  // namespace Orlavex
