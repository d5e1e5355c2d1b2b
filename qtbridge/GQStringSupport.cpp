/*
 * Turns framework text into Qt text and back, with UTF-8 bytes as the common form except in the
 * unit-for-unit pair, which passes UTF-16. Reading converges on the GBuffer overload of ToQString:
 * strings, paths and names are reduced to bytes and handed to it, and it settles line ends and
 * surrogate pairs before Qt decodes them. The other direction goes through ToGString and
 * ToGBuffer. List and string-pool functions apply these conversions item by item or chain them, so
 * a change to a basic conversion reaches them too.
 */
#include "qtbridge/GQStringSupport.h"

#include "io/GStringPool.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "qtbridge/GBQCStringSupport.h"

namespace {

bool IsContinuation(char inByte)
{
    return (static_cast<unsigned char>(inByte) & 0xC0) == 0x80;
}

// The surrogate that a three-byte sequence ED A0..BF xx at inPos stands for, in
// the given half (high D800-DBFF or low DC00-DFFF); 0 when there is none.
unsigned int EncodedSurrogate(const QByteArray& inBytes, int inPos, bool inHigh)
{
    // The length test comes first and also covers the caller's look at inPos + 3, which may lie
    // past the end.
    if (inPos + 2 >= inBytes.size() || static_cast<unsigned char>(inBytes[inPos]) != 0xED)
        return 0;
    const unsigned char second = static_cast<unsigned char>(inBytes[inPos + 1]);
    if ((second & 0xF0) != (inHigh ? 0xA0 : 0xB0) || !IsContinuation(inBytes[inPos + 2]))
        return 0;
    // The low six bits of both trailing bytes go under 0xD000: ED A0 BD gives 0x800 | 0x3D, hence
    // D83D.
    return 0xD000u | (second & 0x3Fu) << 6 | (static_cast<unsigned char>(inBytes[inPos + 2]) & 0x3Fu);
}

// The framework's UTF-8 writes a character beyond U+FFFF as two three-byte
// sequences, one per surrogate; Qt reads only the four-byte form. Such pairs
// are joined into the character; a lone surrogate stays and reads as U+FFFD.
QByteArray JoinSurrogatePairs(const QByteArray& inBytes)
{
    // ED also leads ordinary characters from U+D000 to U+D7FF, so finding one only means that the
    // slower scan is needed; their second byte, 80 to 9F, fails the surrogate test there.
    if (!inBytes.contains('\xED'))
        return inBytes;
    QByteArray bytes;
    bytes.reserve(inBytes.size());
    for (int i = 0; i < inBytes.size(); ++i) {
        const unsigned int high = EncodedSurrogate(inBytes, i, true);
        const unsigned int low = high != 0 ? EncodedSurrogate(inBytes, i + 3, false) : 0;
        if (low == 0) {
            bytes.append(inBytes[i]);
            continue;
        }
        // For ED A0 BD ED B8 80 the halves are D83D and DE00: 0x10000 + 0xF400 + 0x200 = 0x1F600,
        // written as F0 9F 98 80.
        const unsigned int character = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
        bytes.append(static_cast<char>(0xF0u | character >> 18));
        bytes.append(static_cast<char>(0x80u | (character >> 12 & 0x3Fu)));
        bytes.append(static_cast<char>(0x80u | (character >> 6 & 0x3Fu)));
        bytes.append(static_cast<char>(0x80u | (character & 0x3Fu)));
        // Five here and one from the loop step pass the six bytes of the pair.
        i += 5;
    }
    return bytes;
}

}  // namespace

namespace GQStringSupport {

GString ToGString(const QString& inText, bool inKeepUtf8)
{
    const QByteArray bytes = inText.toUtf8();
    return GString(bytes.constData(), GUTF8Encoding::GetInstance(), inKeepUtf8);
}

GPathName ToGPathName(const QString& inText, bool inKeepUtf8)
{
    return GPathName(ToGString(inText, inKeepUtf8));
}

GName ToGName(const QString& inText)
{
    // Tested with isNull, not isEmpty, because an empty text must still become a name of its own.
    if (inText.isNull())
        return GName();
    return GName(ToGBuffer(inText));
}

GBuffer ToGBuffer(const QByteArray& inBytes)
{
    // The explicit length keeps zero bytes inside the data.
    return GBuffer(reinterpret_cast<const unsigned char*>(inBytes.constData()), inBytes.size());
}

GBuffer ToGBuffer(const QString& inText)
{
    return GBuffer(inText.toUtf8().constData());
}

GTable<GString> ToGStringTable(const QStringList& inList)
{
    GTable<GString> table;
    for (const QString& item : inList)
        table.Append(ToGString(item, true));
    return table;
}

GTable<GPathName> ToGPathNameTable(const QStringList& inList)
{
    GTable<GPathName> table;
    for (const QString& item : inList)
        table.Append(GPathName(ToGString(item, true)));
    return table;
}

QString ToQString(const GBuffer& inUtf8Bytes)
{
    // A copy, since the replacements edit the buffer in place.
    GBuffer bytes(inUtf8Bytes);
    // CR LF must go before the lone CR: in the other order "a\r\nb" would end up with two line
    // feeds.
    bytes.FindAndReplace(0, GBuffer("\r\n"), GBuffer("\n"));
    bytes.FindAndReplace(0, static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n'));
    // Up to the first NUL.
    return QString::fromUtf8(JoinSurrogatePairs(QByteArray(reinterpret_cast<const char*>(bytes.GetPtr()))));
}

QString ToQString(const GString& inText)
{
    return ToQString(inText.GetBuffer(GUTF8Encoding::GetInstance()));
}

QString ToQStringUnits(const GString& inText)
{
    const GBuffer units = inText.GetBuffer(GUnicodeEncoding::GetInstance());
    // The buffer length counts bytes, Qt wants 16-bit units; the explicit count keeps embedded
    // NULs.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.GetRawData()), units.GetLength() / 2);
}

GString FromQStringUnits(const QString& inText)
{
    return GString(reinterpret_cast<const unsigned char*>(inText.utf16()), 2 * inText.size(),
                   GUnicodeEncoding::GetInstance(), false);
}

QString ToQString(const GPathName& inPath)
{
    return ToQString(inPath.GetCrossPlatformString());
}

QString ToQString(const GName& inName)
{
    // Mirrors ToGName, so a null QString survives the way there and back.
    if (inName == GName())
        return QString();
    return ToQString(inName.GetBuffer());
}

QByteArray ToQByteArray(const GBuffer& inBytes)
{
    return QByteArray(reinterpret_cast<const char*>(inBytes.GetPtr()), inBytes.GetLength());
}

QStringList ToQStringList(const GTable<GString>& inTable)
{
    QStringList list;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        list.append(ToQString(inTable[i]));
    return list;
}

QStringList ToQStringList(const GTable<GPathName>& inTable)
{
    QStringList list;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        list.append(ToQString(inTable[i]));
    return list;
}

QString StringIDToQString(int32_t inStringID)
{
    return ToQString(GStringPool::GetString(inStringID));
}

QStringList StringIDToQStringList(int32_t inFirstStringID)
{
    return ToQStringList(GStringPool::GetStringList(inFirstStringID));
}

QString StringIDToToolTipQString(int32_t inStringID)
{
    return GBQCStringSupport::FormatToolTip(StringIDToQString(inStringID));
}

}  // namespace GQStringSupport
