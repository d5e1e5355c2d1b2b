// Conversions through Qt's text codecs, byte-order marks, UTF-8 validity and
// the readers for bytes of unknown origin.
#include "qtbridge/GBQCEncode.h"

#include <QTextCodec>

#include "qtbridge/GBQCMacRomanGuess.h"

namespace {

// Converts byte strings to QString and back, and picks an encoding when the caller cannot name
// one. Conversions by codec name meet in DecodeWith and EncodeWith, while Latin-1, unmarked UTF-8
// and the local encoding use QString's own functions. The readers for local and unknown bytes
// share TryDecodeUnicode as their first step and differ only in the Mac Roman guess that follows.
// Nothing is kept between calls, so they may come in any order.
const char cUtf16Codec[] = "UTF-16";
const char cUtf8Codec[] = "UTF-8";
const char cMacRomanCodec[] = "Apple Roman";
const char cShiftJisCodec[] = "Shift-JIS";

// Decodes with the named codec and a fresh converter state; null when Qt has
// no codec of that name.
QString DecodeWith(const char* inCodecName, const char* inBytes, int inLength)
{
    QTextCodec* codec = QTextCodec::codecForName(inCodecName);
    if (codec == nullptr)
        return QString();
    // A negative length gives empty text here, unlike in the local and unknown readers, where
    // CStringLength turns it into a search for the NUL.
    if (inLength < 0 || inBytes == nullptr)
        return codec->toUnicode("", 0);  // Qt's converters take no length below 0
    QTextCodec::ConverterState state;
    return codec->toUnicode(inBytes, inLength, &state);
}

QString DecodeWith(const char* inCodecName, const QByteArray& inBytes)
{
    return DecodeWith(inCodecName, inBytes.constData(), inBytes.size());
}

QByteArray EncodeWith(const char* inCodecName, const QString& inText)
{
    QTextCodec* codec = QTextCodec::codecForName(inCodecName);
    if (codec == nullptr)
        return QByteArray();
    // A default state lacks the IgnoreHeader flag, and that is what makes the UTF-8 codec put EF
    // BB BF in front. toUtf8 relies on this when a mark is wanted.
    QTextCodec::ConverterState state;
    return codec->fromUnicode(inText.constData(), inText.size(), &state);
}

// The length of a C string whose length may be given as negative.
int CStringLength(const char* inBytes, int inLength)
{
    // Null counts as length 0 even when a positive length came with it, so RawBytes never spans
    // memory behind a null pointer.
    if (inBytes == nullptr)
        return 0;
    return inLength >= 0 ? inLength : int(qstrlen(inBytes));
}

// The first rules of every reader of unknown bytes: byte-order marks and valid
// UTF-8. False when neither applies.
bool TryDecodeUnicode(const QByteArray& inBytes, QString& outText)
{
    // The codec takes the byte order from the mark and drops it: FF FE 41 00 becomes "A".
    if (GBQCEncode::hasUtf16Bom(inBytes)) {
        outText = DecodeWith(cUtf16Codec, inBytes);
        return true;
    }
    // A UTF-8 mark settles the matter even if later bytes are malformed. Without one the whole
    // input must be valid, which plain ASCII and empty input are, so those never reach the
    // fallbacks.
    if (GBQCEncode::hasUtf8Bom(inBytes) || GBQCEncode::isValidUtf8(inBytes)) {
        outText = DecodeWith(cUtf8Codec, inBytes);
        return true;
    }
    return false;
}

QString ReadLocal(const QByteArray& inBytes)
{
    QString text;
    if (TryDecodeUnicode(inBytes, text))
        return text;
    // Comes last because this conversion reports no failure that could lead on to another attempt.
    return QString::fromLocal8Bit(inBytes);
}

QString ReadUnknown(const QByteArray& inBytes)
{
    QString text;
    if (TryDecodeUnicode(inBytes, text))
        return text;
    // The guess sees only bytes that carry no mark and are not valid UTF-8, so it cannot override
    // either rule.
    if (GBQCEncode::seemsMacRoman(inBytes))
        return DecodeWith(cMacRomanCodec, inBytes);
    return QString::fromLocal8Bit(inBytes);
}

// Wraps C-string bytes without copying them.
QByteArray RawBytes(const char* inBytes, int inLength)
{
    // The array borrows the caller's buffer, which must stay alive and unchanged while the array
    // is used. The callers here decode it within the same expression and return a separate
    // QString.
    return QByteArray::fromRawData(inBytes, CStringLength(inBytes, inLength));
}

}  // namespace

namespace GBQCEncode {

QString fromUtf16(const unsigned short* inUnits, int inLength)
{
    // Takes code units rather than bytes, and a negative length reads up to a zero unit.
    return QString::fromUtf16(inUnits, inLength);
}

QByteArray toUtf16(const QString& inText)
{
    // The result is in the machine's byte order: on a little-endian one "A" gives the four bytes
    // FF FE 41 00.
    return EncodeWith(cUtf16Codec, inText);
}

QString fromUtf8(const char* inBytes, int inLength)
{
    return QString::fromUtf8(inBytes, inLength);
}

QString fromUtf8(const QByteArray& inBytes)
{
    return QString::fromUtf8(inBytes.constData(), inBytes.size());
}

QByteArray toUtf8(const QString& inText, bool inWithBom)
{
    // QString::toUtf8 writes no mark, so the marked form has to go through the codec.
    return inWithBom ? EncodeWith(cUtf8Codec, inText) : inText.toUtf8();
}

QString fromLatin1(const char* inBytes, int inLength)
{
    return QString::fromLatin1(inBytes, inLength);
}

QString fromLatin1(const QByteArray& inBytes)
{
    return QString::fromLatin1(inBytes.constData(), inBytes.size());
}

QByteArray toLatin1(const QString& inText)
{
    return inText.toLatin1();
}

QString fromMacRoman(const char* inBytes, int inLength)
{
    return DecodeWith(cMacRomanCodec, inBytes, inLength);
}

QString fromMacRoman(const QByteArray& inBytes)
{
    return DecodeWith(cMacRomanCodec, inBytes);
}

QByteArray toMacRoman(const QString& inText)
{
    return EncodeWith(cMacRomanCodec, inText);
}

QString fromShiftJis(const char* inBytes, int inLength)
{
    return DecodeWith(cShiftJisCodec, inBytes, inLength);
}

QString fromShiftJis(const QByteArray& inBytes)
{
    return DecodeWith(cShiftJisCodec, inBytes);
}

QByteArray toShiftJis(const QString& inText)
{
    return EncodeWith(cShiftJisCodec, inText);
}

QString fromEncoding(const QByteArray& inCodecName, const char* inBytes, int inLength)
{
    return DecodeWith(inCodecName.constData(), inBytes, inLength);
}

QString fromEncoding(const QByteArray& inCodecName, const QByteArray& inBytes)
{
    return DecodeWith(inCodecName.constData(), inBytes);
}

QByteArray toEncoding(const QByteArray& inCodecName, const QString& inText)
{
    return EncodeWith(inCodecName.constData(), inText);
}

QString fromLocalText(const char* inBytes, int inLength)
{
    return ReadLocal(RawBytes(inBytes, inLength));
}

QString fromLocalText(const QByteArray& inBytes)
{
    return ReadLocal(inBytes);
}

QString fromLocalFilepath(const char* inBytes, int inLength)
{
    // Paths follow the same decoding rules as text; no separators or characters are normalised
    // here.
    return ReadLocal(RawBytes(inBytes, inLength));
}

QString fromLocalFilepath(const QByteArray& inBytes)
{
    return ReadLocal(inBytes);
}

QString fromUnknownText(const char* inBytes, int inLength)
{
    return ReadUnknown(RawBytes(inBytes, inLength));
}

QString fromUnknownText(const QByteArray& inBytes)
{
    return ReadUnknown(inBytes);
}

QString fromUnknownFilepath(const char* inBytes, int inLength)
{
    return ReadUnknown(RawBytes(inBytes, inLength));
}

QString fromUnknownFilepath(const QByteArray& inBytes)
{
    return ReadUnknown(inBytes);
}

QByteArray toLocalText(const QString& inText)
{
    return inText.toLocal8Bit();
}

QByteArray toLocalFilepath(const QString& inText)
{
    return inText.toLocal8Bit();
}

// Unmarked UTF-8 passes the validity test in TryDecodeUnicode, so fromUnknownText reads this
// output back without reaching the Mac Roman guess.
QByteArray toUnknownText(const QString& inText)
{
    return inText.toUtf8();
}

QByteArray toUnknownFilepath(const QString& inText)
{
    return inText.toUtf8();
}

bool hasUtf16Bom(const QByteArray& inBytes)
{
    // Either byte order counts, but both bytes must be there: a lone FF is no mark.
    return inBytes.startsWith("\xFE\xFF") || inBytes.startsWith("\xFF\xFE");
}

bool hasUtf8Bom(const QByteArray& inBytes)
{
    return inBytes.startsWith("\xEF\xBB\xBF");
}

bool isValidEncoding(const QByteArray& inCodecName, const QByteArray& inBytes)
{
    QTextCodec* codec = QTextCodec::codecForName(inCodecName);
    // An unknown codec name gives false, the same answer as malformed bytes.
    if (codec == nullptr)
        return false;
    QTextCodec::ConverterState state;
    // The decoded text is thrown away; the call is made for the counts it leaves in the state. For
    // UTF-8, the bytes 41 FF leave an invalid character and so fail.
    codec->toUnicode(inBytes.constData(), inBytes.size(), &state);
    // Bytes that end inside a sequence are not valid either: the converter
    // keeps them pending, and a reader would drop them (a Latin-1 name ending
    // in E9 would lose its last letter).
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool isValidUtf8(const QByteArray& inBytes)
{
    return isValidEncoding(cUtf8Codec, inBytes);
}

bool seemsMacRoman(const QByteArray& inBytes)
{
    // The score must exceed 1; at exactly 1 ReadUnknown falls back to the local encoding.
    return GBQCMacRomanGuess::Score(inBytes) > 1;
}

}  // namespace GBQCEncode
