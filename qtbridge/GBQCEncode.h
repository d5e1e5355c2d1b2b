// Text codec functions of the Qt utility library: conversions between QString
// and byte strings in named encodings through Qt's text codecs, readers for
// bytes of unknown origin (byte-order marks, valid UTF-8, a Mac Roman guess),
// file-name normalisation and MIME encoded words (RFC 2047).
//
// A C-string form takes the bytes and a length; a QByteArray form uses all of
// its bytes, NULs included. Every codec conversion starts from a fresh
// converter state, so Qt's "UTF-8" and "UTF-16" codecs write a byte-order mark
// when encoding and drop a leading one when decoding. A codec name that Qt
// does not know gives an empty result.
#pragma once

#include <QByteArray>
#include <QString>

namespace GBQCEncode {

// UTF-16 and UTF-8
QString fromUtf16(const unsigned short* inUnits, int inLength = -1);
QByteArray toUtf16(const QString& inText);
QString fromUtf8(const char* inBytes, int inLength = -1);
QString fromUtf8(const QByteArray& inBytes);
QByteArray toUtf8(const QString& inText, bool inWithBom = false);

// Single-byte and Japanese encodings
QString fromLatin1(const char* inBytes, int inLength = -1);
QString fromLatin1(const QByteArray& inBytes);
QByteArray toLatin1(const QString& inText);
QString fromMacRoman(const char* inBytes, int inLength);
QString fromMacRoman(const QByteArray& inBytes);
QByteArray toMacRoman(const QString& inText);
QString fromShiftJis(const char* inBytes, int inLength);
QString fromShiftJis(const QByteArray& inBytes);
QByteArray toShiftJis(const QString& inText);

// Any codec Qt knows, by name
QString fromEncoding(const QByteArray& inCodecName, const char* inBytes, int inLength);
QString fromEncoding(const QByteArray& inCodecName, const QByteArray& inBytes);
QByteArray toEncoding(const QByteArray& inCodecName, const QString& inText);

// Bytes of unknown origin: a UTF-16 mark, else a UTF-8 mark or valid UTF-8,
// else (the Unknown readers only) the Mac Roman guess, else the local 8-bit
// encoding. A negative C-string length reads up to the first NUL.
QString fromLocalText(const char* inBytes, int inLength = -1);
QString fromLocalText(const QByteArray& inBytes);
QString fromLocalFilepath(const char* inBytes, int inLength = -1);
QString fromLocalFilepath(const QByteArray& inBytes);
QString fromUnknownText(const char* inBytes, int inLength = -1);
QString fromUnknownText(const QByteArray& inBytes);
QString fromUnknownFilepath(const char* inBytes, int inLength = -1);
QString fromUnknownFilepath(const QByteArray& inBytes);
QByteArray toLocalText(const QString& inText);
QByteArray toLocalFilepath(const QString& inText);
QByteArray toUnknownText(const QString& inText);
QByteArray toUnknownFilepath(const QString& inText);

// Tests
bool hasUtf16Bom(const QByteArray& inBytes);
bool hasUtf8Bom(const QByteArray& inBytes);
bool isValidEncoding(const QByteArray& inCodecName, const QByteArray& inBytes);
bool isValidUtf8(const QByteArray& inBytes);
bool seemsMacRoman(const QByteArray& inBytes);

// File names and paths from elsewhere, made acceptable to the local system
// (ForLocal, composed form) or to any system (ForAny, decomposed form).
QString normalizeFilenameForLocal(const QString& inName);
QString normalizeFilenameForAny(const QString& inName);
QString normalizeFilepathForLocal(const QString& inPath);
QString normalizeFilepathForAny(const QString& inPath);
QByteArray normalizeFilepathForLocalToUtf8(const QString& inPath);
QString normalizeDotAtBegin(const QString& inName);
QString normalizeColonInRelativePath(const QString& inPath);

// MIME encoded words. Input without an encoded word is read in the local 8-bit
// encoding (inLocal8Bit) or as UTF-8; a malformed word ends decoding there.
QString encodedWordDecode(const QByteArray& inText, bool inLocal8Bit = false);
QByteArray encodedWordEncode(const QString& inText, const QByteArray& inCharset);

}  // namespace GBQCEncode
