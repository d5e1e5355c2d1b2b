// AppleDouble companion files: "._" + a data file's name, beside the file or
// in a parallel "__MACOSX" tree of an archive made on a Mac. Finding
// companions and partners, moving companions out of a "__MACOSX" tree,
// copying a file with its companion into that layout, the big-endian field
// readers and writers of the format, and the Finder information (file type
// and creator) of an AppleDouble file.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace Orlavex {

// The Mac file type and creator of a file, and its raw Finder information.
struct MacFileTypeInfo {
    QString creator;
    QString type;
    QByteArray finderInfo;
};

namespace AppleDouble {

// The absolute path of the existing companion of an existing file; empty otherwise.
QString getAppleDoubleCompanionPath(const QString& inFile);
// The companion of a data file, or the data file of a companion; empty when
// the path or its partner does not exist.
QString getAppleDoublePartnerPath(const QString& inPath);
// The name begins with "._" (the file need not exist).
bool isAppleDoubleCompanion(const QString& inPath);
// Moves every file of inFolder/__MACOSX to the same relative place below
// inFolder, then removes the "__MACOSX" folder.
void restoreMacOsxCompanions(const QString& inFolder);
// Copies the file into inDestination and its companion into
// inDestination/__MACOSX; false when the file has no companion or
// "__MACOSX" cannot be made there (also when it exists).
bool copyWithMacOsxCompanion(const QString& inFile, const QString& inDestination);

// Big-endian fields: true only when exactly the field's bytes were read or written.
bool readBigEndian16(QIODevice* inDevice, uint16_t& outValue);
bool readBigEndian32(QIODevice* inDevice, uint32_t& outValue);
bool writeBigEndian16(QIODevice* inDevice, int inValue);
bool writeBigEndian32(QIODevice* inDevice, int inValue);
// inCount bytes as Latin-1 text; true only when all of them were read.
bool readLatin1(QIODevice* inDevice, int inCount, QString& outText);

// Reads type and creator (entry 9, the Finder information) of an AppleDouble
// file into inInfo (which may be null). False, with a log line, for a file
// that is not a well-formed AppleDouble file.
bool getMacFileType(const QString& inPath, MacFileTypeInfo* inInfo);

}  // namespace AppleDouble
}  // namespace Orlavex
