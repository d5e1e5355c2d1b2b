// Entry names, the name record and external attributes of the zip layer.
#include <windows.h>

#include <QDataStream>
#include <QRegularExpression>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/GBQCEncode.h"
#include "qtbridge/zip/ZipHelper.h"

namespace {

const char cRecordTag[2] = {'\xD3', '\xD7'};
const char cUtf8Mark[3] = {'\xEF', '\xBB', '\xBF'};
const uLong cNameLimit = 65536;

const uLong cReadOnlyAttribute = 0x01;
const uLong cHiddenAttribute = 0x02;
const uLong cFolderAttribute = 0x10;

// Unix mode bits (in bits 16 to 31 of the external attributes) and the Qt
// permissions they stand for; Qt's User permissions are never set.
struct ModeBit {
    uLong fMode;
    QFile::Permission fPermission;
};
const ModeBit cModeBits[] = {
    {0400, QFile::ReadOwner}, {0200, QFile::WriteOwner}, {0100, QFile::ExeOwner},
    {0040, QFile::ReadGroup}, {0020, QFile::WriteGroup}, {0010, QFile::ExeGroup},
    {0004, QFile::ReadOther}, {0002, QFile::WriteOther}, {0001, QFile::ExeOther},
};

}  // namespace

QByteArray ZipHelper::createExtraField(const QString& inName)
{
    const QByteArray name = GBQCEncode::toUtf8(inName, true);
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.writeRawData(cRecordTag, 2);
    stream << static_cast<qint32>(name.size());
    stream.writeRawData(name.constData(), name.size());
    return record;
}

bool ZipHelper::parseExtraField(char* inData, int inLength, QString& outName)
{
    if (inData == nullptr || inLength <= 0)
        return false;
    const QByteArray data = QByteArray::fromRawData(inData, inLength);
    QDataStream stream(data);
    stream.setByteOrder(QDataStream::BigEndian);
    for (;;) {
        char tag[2];
        if (stream.readRawData(tag, 2) != 2)
            return false;
        qint32 length = 0;
        stream >> length;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (static_cast<quint32>(length) > static_cast<quint32>(inLength - 2))
            return false;
        QByteArray block(length, '\0');
        if (stream.readRawData(block.data(), length) != length)
            return false;
        if (tag[0] == cRecordTag[0] && tag[1] == cRecordTag[1] && block.startsWith(QByteArray(cUtf8Mark, 3))) {
            outName = GBQCEncode::fromUtf8(block.mid(3));
            return true;
        }
        if (stream.atEnd())
            return false;
    }
}

QByteArray ZipHelper::encodeZipName(const QString& inName)
{
    const QString name = GBQCEncode::normalizeFilepathForLocal(inName);
    if (name.isEmpty())
        return QByteArray();
    const auto* units = reinterpret_cast<LPCWSTR>(name.utf16());
    const int count = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, units, name.size(), nullptr, 0, "_", nullptr);
    if (count <= 0)
        return QByteArray();
    QByteArray bytes(count, '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, units, name.size(), bytes.data(), count, "_", nullptr);
    return bytes;
}

QString ZipHelper::decodeZipName(const QByteArray& inBytes)
{
    // OemToCharW reads up to a NUL (constData always has one after the data).
    QVector<char16_t> units(inBytes.size() + 1, 0);
    if (!OemToCharW(inBytes.constData(), reinterpret_cast<LPWSTR>(units.data())))
        return QString();
    return QString::fromUtf16(units.constData());
}

QByteArray ZipHelper::toChar(QString inPath)
{
    QByteArray bytes(reinterpret_cast<const char*>(inPath.utf16()), inPath.size() * 2);
    bytes.append('\0').append('\0');
    return bytes;
}

QByteArray ZipHelper::passwordBytes(const QString& inPassword)
{
    return inPassword.toUtf8();
}

// Writable and hidden as Qt reports them on Windows: the read-only and hidden
// attributes.
void ZipHelper::getExternalFileAttributes(const QFileInfo& inFile, zip_fileinfo* ioInfo, int)
{
    namespace Native = Orlavex::FileHandlerNative;
    uLong attributes = 0;
    if (inFile.exists() && !(Native::permissions(inFile) & (QFile::WriteOwner | QFile::WriteUser)))
        attributes |= cReadOnlyAttribute;
    if (inFile.exists() && Native::isHidden(inFile))
        attributes |= cHiddenAttribute;
    if (inFile.isDir())
        attributes |= cFolderAttribute;
    ioInfo->external_fa = attributes;
}

QFile::Permissions ZipHelper::permissionsFromExternalAttributes(uLong inAttributes, int)
{
    const uLong mode = (inAttributes >> 16) & 0xFFFFu;
    QFile::Permissions permissions;
    for (const ModeBit& bit : cModeBits)
        if (mode & bit.fMode)
            permissions |= bit.fPermission;
    return permissions;
}

uLong ZipHelper::externalAttributesFromPermissions(QFile::Permissions inPermissions)
{
    uLong mode = 0;
    for (const ModeBit& bit : cModeBits)
        if (inPermissions & bit.fPermission)
            mode |= bit.fMode;
    return mode << 16;
}

QString ZipHelper::decodeEntryName(const QByteArray& inRawName, const QByteArray& inExtraField)
{
    const int end = inRawName.indexOf('\0');
    const QByteArray raw = end < 0 ? inRawName : inRawName.left(end);
    QString name;
    QByteArray extra = inExtraField;
    if (parseExtraField(extra.data(), extra.size(), name)) {
        if (name.isEmpty())
            name = GBQCEncode::fromUtf8(raw);
    } else if (GBQCEncode::isValidUtf8(raw)) {
        name = GBQCEncode::fromUtf8(raw);
    } else {
        name = decodeZipName(raw);
    }
    return GBQCEncode::normalizeFilepathForLocal(name);
}

int ZipHelper::readCurrentEntryName(unzFile inArchive, unz_file_info& outInfo, QString& outName)
{
    outName.clear();
    int result = unzGetCurrentFileInfo(inArchive, &outInfo, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    if (outInfo.size_filename > cNameLimit || outInfo.size_file_extra > cNameLimit)
        return cNameTooLong;
    QByteArray name(static_cast<int>(outInfo.size_filename) + 1, '\0');
    QByteArray extra(static_cast<int>(outInfo.size_file_extra) + 1, '\0');
    result = unzGetCurrentFileInfo(inArchive, &outInfo, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                   static_cast<uLong>(extra.size()), nullptr, 0);
    if (result != UNZ_OK)
        return result;
    name.truncate(static_cast<int>(outInfo.size_filename));
    extra.truncate(static_cast<int>(outInfo.size_file_extra));
    outName = decodeEntryName(name, extra);
    return UNZ_OK;
}

QByteArray ZipHelper::entryNameBytes(const QString& inName, bool inUtf8, QByteArray& outExtraField,
                                     uint32_t& outFlags)
{
    if (inUtf8) {
        outExtraField.clear();
        outFlags = 0x0800;
        return GBQCEncode::toUtf8(inName, false);
    }
    outExtraField = createExtraField(inName);
    outFlags = 0;
    return encodeZipName(inName);
}

bool ZipHelper::isEntryPathSafe(const QString& inName)
{
    if (inName.isEmpty())
        return false;
    const QChar first = inName.at(0);
    if (first == '/' || first == '\\')
        return false;  // absolute, UNC ("\\server") or device ("\\?\", "\\.\")
    if (inName.size() >= 2 && inName.at(1) == ':')
        return false;  // a drive ("C:\x", "C:x")
    // "..", and names of dots only that Windows reads as "..": "...", ".. ".
    static const QRegularExpression climbing(QStringLiteral("^\\.\\.[. ]*$"));
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = inName.split(separators);
    for (const QString& part : parts)
        if (climbing.match(part).hasMatch())
            return false;
    return true;
}

bool ZipHelper::isFolderEntry(const QString& inName, uLong inExternalAttributes)
{
    if (inExternalAttributes & cFolderAttribute)
        return true;
    return inName.isEmpty() || inName.endsWith('/') || inName.endsWith('\\');
}
