// AppleDouble companion files and the AppleDouble format's fields.
#include "qtbridge/AppleDouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtbridge/FileHandler.h"
#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/ILogInterface.h"

namespace Orlavex {
namespace AppleDouble {

namespace AppleDoubleLocal {

const QLatin1String cMacOsxFolder("__MACOSX");
const uint32_t cMagic = 0x00051607;
const uint32_t cVersion = 0x00020000;
const uint32_t cFinderInfoEntry = 9;
const int cFillerSize = 16;
// The least Finder information that yields a result: four bytes of type, then four of creator. A
// longer entry is still kept whole in finderInfo.
const int cFinderInfoSize = 8;

// The bytes of a big-endian field, read whole or not at all.
bool readExactly(QIODevice* inDevice, char* outBytes, int inCount)
{
    // A short read and the error result -1 both differ from inCount, so either counts as failure.
    // Bytes already taken from the device are not put back.
    return inDevice && inDevice->read(outBytes, inCount) == inCount;
}

bool writeExactly(QIODevice* inDevice, const char* inBytes, int inCount)
{
    return inDevice && inDevice->write(inBytes, inCount) == inCount;
}

// Four bytes of Finder information as text up to their first zero byte.
QString codeOf(const QByteArray& inBytes)
{
    // The size bounds the search for a zero byte, because a full code has none: "TEXT" gives four
    // characters, while 'A', 'B', 0, 0 gives "AB" and four zero bytes give an empty text.
    return QString::fromUtf8(inBytes.constData(), static_cast<int>(qstrnlen(inBytes.constData(), inBytes.size())));
}

}  // namespace AppleDoubleLocal

using namespace AppleDoubleLocal;

QString getAppleDoubleCompanionPath(const QString& inFile)
{
    const QFileInfo file(inFile);
    if (!file.exists())
        return QString();
    // The prefix is added whatever the name is, so a file that is itself called "._a" is asked for
    // "._._a".
    const QFileInfo companion(file.absoluteDir(), QLatin1String("._") + file.fileName());
    return companion.exists() ? companion.absoluteFilePath() : QString();
}

QString getAppleDoublePartnerPath(const QString& inPath)
{
    const QFileInfo info(inPath);
    if (!info.exists())
        return QString();
    if (!isAppleDoubleCompanion(inPath))
        return getAppleDoubleCompanionPath(inPath);
    // Dropping the two characters of "._" gives the data file's name: "._a.txt" leads back to
    // "a.txt" in the same folder.
    const QFileInfo partner(info.absoluteDir(), info.fileName().mid(2));
    return partner.exists() ? partner.absoluteFilePath() : QString();
}

bool isAppleDoubleCompanion(const QString& inPath)
{
    return FileHandlerNative::isCompanionName(QFileInfo(inPath).fileName());
}

void restoreMacOsxCompanions(const QString& inFolder)
{
    const QString macOsx = inFolder + QLatin1Char('/') + cMacOsxFolder;
    const QDir root(macOsx);
    if (!root.exists())
        return;
    const QDir::Filters filters = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;
    // The list works as a queue: entries are taken from the front and a folder's content is
    // appended at the end, which walks the tree level by level without recursion.
    QFileInfoList work = FileHandlerNative::entryInfoList(root, filters);
    FileHandler* handler = FileHandler::GetInstance();
    while (!work.isEmpty()) {
        const QFileInfo entry = work.takeFirst();
        if (entry.isFile()) {
            // The path relative to the "__MACOSX" folder is kept: inFolder/__MACOSX/sub/._a.txt
            // goes to inFolder/sub/._a.txt, beside the data file it belongs to.
            const QString target =
                QFileInfo(inFolder + QLatin1Char('/') + root.relativeFilePath(entry.absoluteFilePath()))
                    .absoluteFilePath();
            handler->rename(entry.absoluteFilePath(), target, true, nullptr, true);
        } else if (entry.isDir() && !entry.isSymLink()) {
            // A link to a folder is not entered, since it could lead out of the tree or round in a
            // loop.
            work.append(FileHandlerNative::entryInfoList(QDir(entry.absoluteFilePath()), filters));
        }
    }
    handler->remove(macOsx, true);
}

bool copyWithMacOsxCompanion(const QString& inFile, const QString& inDestination)
{
    const QString companion = getAppleDoubleCompanionPath(inFile);
    if (companion.isEmpty())
        return false;
    // Made before either copy, so a refusal here leaves no new file in the destination. mkdir
    // makes a single level, so inDestination itself must exist already.
    if (!QDir(inDestination).mkdir(cMacOsxFolder))
        return false;
    FileHandler* handler = FileHandler::GetInstance();
    const QString companionName = QFileInfo(companion).fileName();
    if (!handler->copy(inFile, inDestination + QLatin1Char('/') + QFileInfo(inFile).fileName(), nullptr))
        return false;
    // The handler's copy brings the companion along, so "._a.txt" would now lie beside "a.txt" as
    // well. That one is taken away, and the companion is copied from the source into "__MACOSX"
    // instead.
    handler->remove(inDestination + QLatin1Char('/') + companionName, false);
    return handler->copy(companion, inDestination + QLatin1Char('/') + cMacOsxFolder + QLatin1Char('/') + companionName,
                         nullptr);
}

bool readBigEndian16(QIODevice* inDevice, uint16_t& outValue)
{
    // Unsigned, because a signed byte of 0x80 or more would spread its sign over the higher bits
    // when the value is put together.
    unsigned char bytes[2];
    if (!readExactly(inDevice, reinterpret_cast<char*>(bytes), 2))
        return false;
    // The first byte is the high one: 0x12, 0x34 gives 0x1234. On a failed read outValue keeps its
    // old value.
    outValue = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool readBigEndian32(QIODevice* inDevice, uint32_t& outValue)
{
    unsigned char bytes[4];
    if (!readExactly(inDevice, reinterpret_cast<char*>(bytes), 4))
        return false;
    // Each byte is widened before its shift, since 0x80 shifted left by 24 does not fit a signed
    // int.
    outValue = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

bool writeBigEndian16(QIODevice* inDevice, int inValue)
{
    // Just the low 16 bits are written: 0x12345 goes out as 0x23, 0x45, and the result does not
    // tell of the loss.
    const char bytes[2] = {static_cast<char>((inValue >> 8) & 0xFF), static_cast<char>(inValue & 0xFF)};
    return writeExactly(inDevice, bytes, 2);
}

bool writeBigEndian32(QIODevice* inDevice, int inValue)
{
    // Taken as unsigned so that a negative value is written as its two's complement bits: -1
    // becomes four bytes of 0xFF.
    const uint32_t value = static_cast<uint32_t>(inValue);
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
    return writeExactly(inDevice, bytes, 4);
}

bool readLatin1(QIODevice* inDevice, int inCount, QString& outText)
{
    // A negative count is refused before it is used as the size of the array.
    if (!inDevice || inCount < 0)
        return false;
    QByteArray bytes(inCount, '\0');
    if (inDevice->read(bytes.data(), inCount) != inCount)
        return false;
    outText = QString::fromLatin1(bytes);
    return true;
}

bool getMacFileType(const QString& inPath, MacFileTypeInfo* inInfo)
{
    const QString context = QStringLiteral("Orlavex::AppleDouble::getMacFileType");
    QFile file(inPath);
    if (!file.open(QIODevice::ReadOnly)) {
        log_assert(QStringLiteral("Can't open file for reading"), context);
        return false;
    }
    uint32_t magic = 0;
    if (!readBigEndian32(&file, magic) || magic != cMagic) {
        log_assert(QStringLiteral("Can't read magic number from appledouble file"), context);
        return false;
    }
    uint32_t version = 0;
    if (!readBigEndian32(&file, version) || version != cVersion) {
        log_assert(QStringLiteral("Invalid version of appledouble file"), context);
        return false;
    }
    // The filler has to be there in full, but its content is not looked at.
    if (file.read(cFillerSize).size() != cFillerSize) {
        log_assert(QStringLiteral("Invalid filler in the appledouble file"), context);
        return false;
    }
    uint16_t count = 0;
    if (!readBigEndian16(&file, count)) {
        log_assert(QStringLiteral("Can't read entries number in the appledouble file"), context);
        return false;
    }
    // The fields before the table take 4 + 4 + 16 + 2 = 26 bytes and each entry 12 (id, offset,
    // length), so the first entry starts at 26 and the second at 38.
    for (uint16_t entry = 0; entry < count; ++entry) {
        uint32_t id = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        if (!readBigEndian32(&file, id)) {
            log_assert(QStringLiteral("Can't read version number of the entry"), context);
            return false;
        }
        if (!readBigEndian32(&file, offset)) {
            log_assert(QStringLiteral("Can't read offset of the entry"), context);
            return false;
        }
        if (!readBigEndian32(&file, length)) {
            log_assert(QStringLiteral("Can't read version number of the entry"), context);
            return false;
        }
        // Without inInfo the whole table is still read, so a call with null checks that the file
        // is well formed.
        if (id != cFinderInfoEntry || !inInfo)
            continue;
        // An entry's data lies elsewhere in the file. The place in the table is kept here and
        // restored after the read; otherwise the next id would be taken from wherever the data
        // ended.
        const qint64 position = file.pos();
        if (file.seek(offset) && length >= cFinderInfoSize) {
            // The length comes from the file: read no more than the file holds.
            const qint64 available = qMax<qint64>(0, file.size() - qint64(offset));
            // With offset 50 and length 32, a file of 60 bytes yields 10, enough for both codes. A
            // file of 55 yields 5: finderInfo holds them, but type and creator stay as they were.
            inInfo->finderInfo = file.read(qMin<qint64>(length, available));
            if (inInfo->finderInfo.size() >= cFinderInfoSize) {
                inInfo->type = codeOf(inInfo->finderInfo.left(4));
                inInfo->creator = codeOf(inInfo->finderInfo.mid(4, 4));
            }
        }
        file.seek(position);
    }
    // Also reached when no Finder information was found; inInfo is then unchanged, so the caller
    // should pass it in empty.
    return true;
}

}  // namespace AppleDouble
}  // namespace Orlavex
