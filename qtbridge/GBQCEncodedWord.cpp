// MIME encoded words (RFC 2047): "=?charset?Q?data?=" and "=?charset?B?data?=".
#include "qtbridge/GBQCEncode.h"

#include <QTextCodec>

#include "io/GHexSupport.h"

namespace {

const int cMaxWordBytes = 40;  // bytes of text in one encoded word

// The text of plain bytes between or after encoded words; blanks alone vanish.
bool HoldsNonSpace(const QString& inText)
{
    for (QChar c : inText)
        if (c != u' ')
            return true;
    return false;
}

int HexDigitValue(char inByte)
{
    return GHexSupport::DigitValue(static_cast<unsigned char>(inByte));
}

// Quoted-printable data of a Q word. Underscores stay underscores; a raw NUL
// byte is skipped. False when "=" is not followed by two hexadecimal digits.
bool DecodeQ(const QByteArray& inData, QByteArray& outBytes)
{
    outBytes.clear();
    for (int i = 0; i < inData.size(); ++i) {
        const char c = inData[i];
        if (c == '\0')
            continue;
        if (c != '=') {
            outBytes.append(c);
            continue;
        }
        if (i + 2 >= inData.size())
            return false;
        const int high = HexDigitValue(inData[i + 1]);
        const int low = HexDigitValue(inData[i + 2]);
        if (high < 0 || low < 0)
            return false;
        outBytes.append(char(high * 16 + low));
        i += 2;
    }
    return true;
}

// One encoded word, from "=?" up to and including "?=": its charset and bytes.
bool DecodeWord(const QByteArray& inWord, QByteArray& outCharset, QByteArray& outBytes)
{
    int marker = inWord.indexOf("?Q?");
    if (marker < 0)
        marker = inWord.indexOf("?q?");
    bool quoted = marker > 0;
    if (!quoted) {
        marker = inWord.indexOf("?B?");
        if (marker < 0)
            marker = inWord.indexOf("?b?");
        if (marker <= 0)
            return false;
    }
    if (inWord.size() - marker - 1 < 4)
        return false;
    outCharset = inWord.mid(2, marker - 2);
    const int dataStart = marker + 3;
    const QByteArray data = inWord.mid(dataStart, inWord.size() - dataStart - 2);
    if (quoted)
        return DecodeQ(data, outBytes);
    outBytes = QByteArray::fromBase64(data);
    return true;
}

QString BytesToText(const QByteArray& inBytes, const QByteArray& inCharset)
{
    if (inCharset.toLower().contains("ascii"))
        return QString::fromLatin1(inBytes);
    QTextCodec* codec = QTextCodec::codecForName(inCharset);
    if (codec == nullptr)
        return QString::fromLatin1(inBytes);
    return codec->toUnicode(inBytes);
}

// The position of the "?=" that ends the word starting at inStart; -1 if none.
int FindWordEnd(const QByteArray& inText, int inStart)
{
    const int charsetEnd = inText.indexOf('?', inStart + 2);
    if (charsetEnd >= 0 && charsetEnd + 1 < inText.size()) {
        const char letter = inText[charsetEnd + 1];
        if (letter == 'Q' || letter == 'q')
            return inText.indexOf("?=", charsetEnd + 1 + 3);
    }
    return inText.indexOf("?=", inStart + 2);
}

// The bytes of one character (or surrogate pair) in the charset, without a
// byte-order mark even where the charset's codec would write one.
QByteArray CharacterBytes(const QString& inCharacter, const QByteArray& inCharset)
{
    if (inCharset == "utf-8")
        return inCharacter.toUtf8();
    QTextCodec* codec = QTextCodec::codecForName(inCharset);
    if (codec == nullptr)
        return QByteArray();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(inCharacter.constData(), inCharacter.size(), &state);
}

void AppendWord(QByteArray& ioResult, const QByteArray& inCharset, const QByteArray& inBytes)
{
    if (!ioResult.isEmpty())
        ioResult.append("\r\n ");
    ioResult.append("=?").append(inCharset).append("?B?").append(inBytes.toBase64()).append("?=");
}

}  // namespace

namespace GBQCEncode {

QString encodedWordDecode(const QByteArray& inText, bool inLocal8Bit)
{
    if (inText.isEmpty() || !inText.contains("=?"))
        return inLocal8Bit ? QString::fromLocal8Bit(inText) : QString::fromUtf8(inText);

    QByteArray rest = inText;
    rest.replace('\n', QByteArray());
    rest.replace('\r', QByteArray());
    QString result;
    for (;;) {
        int start = rest.indexOf("=?");
        if (start < 0)
            break;
        int end = FindWordEnd(rest, start);
        if (end < 0)
            break;  // "=?" without an end is no encoded word: plain text
        if (start > 0) {
            const QString between = QString::fromUtf8(rest.constData(), start);
            if (HoldsNonSpace(between))
                result += between;
            rest.remove(0, start);
            end -= start;
            start = 0;
        }
        QByteArray charset;
        QByteArray bytes;
        if (!DecodeWord(rest.left(end + 2), charset, bytes) || charset.isEmpty())
            return result;
        result += BytesToText(bytes, charset);
        rest.remove(0, end + 2);
    }
    const QString tail = QString::fromUtf8(rest);
    if (HoldsNonSpace(tail))
        result += tail;
    return result;
}

QByteArray encodedWordEncode(const QString& inText, const QByteArray& inCharset)
{
    QByteArray result;
    if (inCharset != "utf-8" && QTextCodec::codecForName(inCharset) == nullptr)
        return result;  // no words of empty data for a charset Qt cannot write
    QByteArray chunk;
    for (int i = 0; i < inText.size(); ++i) {
        // A surrogate pair travels as one character.
        const int units = (inText[i].isHighSurrogate() && i + 1 < inText.size()
                           && inText[i + 1].isLowSurrogate()) ? 2 : 1;
        const QByteArray bytes = CharacterBytes(inText.mid(i, units), inCharset);
        i += units - 1;
        const bool last = i + 1 >= inText.size();
        if (chunk.size() + bytes.size() <= cMaxWordBytes) {
            chunk.append(bytes);
            if (last)
                AppendWord(result, inCharset, chunk);
            continue;
        }
        AppendWord(result, inCharset, chunk);
        chunk = bytes;
        if (last)
            AppendWord(result, inCharset, chunk);
    }
    return result;
}

}  // namespace GBQCEncode
