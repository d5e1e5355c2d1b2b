/*
 * Builds a Qt translation file in memory and saves it. Make writes the messages one after another,
 * noting the hash and starting offset of each, then sorts that table and joins the magic, the hash
 * section and the message section. Write makes the folder and stores these bytes.
 */
#include "tests/qtbridge/QmFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const unsigned char cMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                  0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
enum Section : unsigned char { cHashes = 0x42, cMessages = 0x69 };
enum Tag : unsigned char { cEnd = 1, cTranslation = 3, cSourceText = 6, cContext = 7, cComment = 8 };

// The most significant byte goes first: 0x00000102 is appended as 00 00 01 02.
void AppendBigEndian32(QByteArray& ioBytes, quint32 inValue)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        ioBytes.append(char(inValue >> shift & 0xFF));
}

// A one-byte tag, the length of the data in bytes as 32 bits, then the data; an empty field still
// gets its tag and a length of 0.
void AppendField(QByteArray& ioBytes, Tag inTag, const QByteArray& inData)
{
    ioBytes.append(char(inTag));
    AppendBigEndian32(ioBytes, quint32(inData.size()));
    ioBytes.append(inData);
}

// The hash QTranslator looks messages up by: over the source text followed by
// the comment.
quint32 ElfHash(const QByteArray& inText)
{
    quint32 h = 0;
    for (char c : inText) {
        h = (h << 4) + static_cast<unsigned char>(c);
        const quint32 g = h & 0xF0000000u;
        // Folds the top four bits back into the low part before they are cleared, since the next
        // shift would push them out. For "ab" they stay zero: 0x61, then 0x610 + 0x62 = 0x672.
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    // Zero is never returned, so an empty source with an empty comment hashes to 1.
    return h != 0 ? h : 1;
}

QByteArray Utf16BigEndian(const QString& inText)
{
    QByteArray bytes;
    for (QChar c : inText) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

}  // namespace

namespace QmFileWriter {

QByteArray Make(const std::vector<Message>& inMessages)
{
    QByteArray messages;
    std::vector<std::pair<quint32, quint32>> hashes;
    for (const Message& message : inMessages) {
        // The offset is taken before the message is appended, so it points at the first tag of the
        // message, counted from the start of the message section.
        hashes.emplace_back(ElfHash(message.source + message.comment), quint32(messages.size()));
        AppendField(messages, cTranslation, Utf16BigEndian(message.translation));
        AppendField(messages, cSourceText, message.source);
        AppendField(messages, cContext, message.context);
        AppendField(messages, cComment, message.comment);
        messages.append(char(cEnd));
    }
    // QTranslator searches the table by halves, so it must be in ascending order of hash; entries
    // with the same hash follow by offset.
    std::sort(hashes.begin(), hashes.end());
    QByteArray table;
    for (const auto& entry : hashes) {
        AppendBigEndian32(table, entry.first);
        AppendBigEndian32(table, entry.second);
    }
    QByteArray file(reinterpret_cast<const char*>(cMagic), sizeof(cMagic));
    for (const auto& section : {std::make_pair(cHashes, table), std::make_pair(cMessages, messages)}) {
        file.append(char(section.first));
        AppendBigEndian32(file, quint32(section.second.size()));
        file.append(section.second);
    }
    return file;
}

bool Write(const QString& inPath, const std::vector<Message>& inMessages)
{
    if (!QDir().mkpath(QFileInfo(inPath).absolutePath()))
        return false;
    QFile file(inPath);
    // Opening for writing only empties an existing file, and a failed write returns -1.
    return file.open(QIODevice::WriteOnly) && file.write(Make(inMessages)) >= 0;
}

}  // namespace QmFileWriter
