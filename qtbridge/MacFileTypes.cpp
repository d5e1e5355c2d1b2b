// Mac file types and PC extensions: the correspondence table, the AFP
// information stream and the extension manager.
#include "qtbridge/MacFileTypes.h"

#include <windows.h>

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include "qtbridge/AppleDouble.h"
#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/ILogInterface.h"

namespace Orlavex {

namespace MacFileTypesLocal {

// Returns a reference to the slot, so that createPcExchange and release can assign through it. The
// slot is null until a table is created, and the object in it is owned here and freed by release.
PcExchange*& Instance()
{
    static PcExchange* sInstance = nullptr;
    return sInstance;
}

const QLatin1String cAnyCreator("????");
// Where reading starts in the stream: the type takes bytes 16 to 19, the creator bytes 20 to 23.
const DWORD cFinderInfoOffset = 16;

// Removes one dot at most, so that "pdf" and ".pdf" compare as equal in isType.
QString withoutLeadingDot(const QString& inExtension)
{
    return inExtension.startsWith(QLatin1Char('.')) ? inExtension.mid(1) : inExtension;
}

}  // namespace MacFileTypesLocal

using namespace MacFileTypesLocal;

PcExchange::PcExchange(const QString& inTablePath)
{
    QFile file(inTablePath);
    QDomDocument document;
    // A file that cannot be opened counts as not parsed, and setContent is then not tried.
    const bool parsed = file.open(QIODevice::ReadOnly) && document.setContent(&file);
    const QDomElement root = document.documentElement();
    if (!parsed || root.firstChildElement(QStringLiteral("Record")).isNull()) {
        log_assert(QStringLiteral("Can't read mac file types / extension correspondance table"),
                   QStringLiteral("Orlavex::PcExchange::PcExchange"));
        // A document that does not parse may still hold the rows read before
        // the fault: a cut table is no table.
        if (!parsed)
            return;
    }
    // Reached without any record as well, when the loop simply adds no rows. An attribute missing
    // from a record is stored as an empty string, and elements of other names between the records
    // are skipped.
    for (QDomElement record = root.firstChildElement(QStringLiteral("Record")); !record.isNull();
         record = record.nextSiblingElement(QStringLiteral("Record")))
        fRows.append({record.attribute(QStringLiteral("PCExtension")), record.attribute(QStringLiteral("Type")),
                      record.attribute(QStringLiteral("Creator")), record.attribute(QStringLiteral("Program"))});
}

PcExchange* PcExchange::createPcExchange(const QString& inTablePath)
{
    // The old table is deleted before the new one is read, so pointers obtained earlier from
    // instance() must not be used after this call.
    release();
    Instance() = new PcExchange(inTablePath);
    return Instance();
}

PcExchange* PcExchange::instance()
{
    return Instance();
}

void PcExchange::release()
{
    delete Instance();
    Instance() = nullptr;
}

bool PcExchange::findExtension(const QString& inType, const QString& inCreator, QString& outExtension) const
{
    QString fallback;
    for (const Row& row : fRows) {
        if (row.type != inType)
            continue;
        if (row.creator == cAnyCreator)
            fallback = row.extension;
        if (row.creator == inCreator) {
            outExtension = row.extension;
            return true;
        }
    }
    if (fallback.isEmpty())
        return false;
    outExtension = fallback;
    return true;
}

bool PcExchange::findExtension(const QString& inProgram, QString& outExtension) const
{
    for (const Row& row : fRows) {
        if (row.program == inProgram) {
            outExtension = row.extension;
            return true;
        }
    }
    return false;
}

bool PcExchange::findFileTypeAndCreator(const QString& inExtension, QString& outType, QString& outCreator) const
{
    // The whole stored text is compared, leading dot included: ".txt" does not find a row that
    // holds "txt".
    const QString wanted = inExtension.toLower();
    for (const Row& row : fRows) {
        if (row.extension.toLower() == wanted) {
            outType = row.type;
            outCreator = row.creator;
            return true;
        }
    }
    return false;
}

QStringList PcExchange::getAllEntries() const
{
    // Programs occurring in several rows are repeated, so the index in this list equals the row's
    // index.
    QStringList programs;
    for (const Row& row : fRows)
        programs.append(row.program);
    return programs;
}

bool getMacFileTypeFromAfpInfo(const QString& inPath, QString& outType, QString& outCreator)
{
    QFile file(inPath);
    // A path that QFile cannot open for reading, such as a folder, fails here before its stream is
    // tried.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::u16string stream =
        FileHandlerNative::units(FileHandlerNative::toNativeSeparators(inPath) + QLatin1String(":AFP_AfpInfo"));
    // OPEN_EXISTING makes the call fail for a file without the stream instead of creating an empty
    // one.
    const HANDLE handle = CreateFileW(stream.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    char bytes[8] = {};
    DWORD read = 0;
    // The steps depend on each other from left to right. A stream that ends early also fails: with
    // 20 bytes in it, only 4 are read after the offset, not 8. The handle is closed before the
    // result is tested, so both outcomes release it.
    const bool ok = SetFilePointer(handle, cFinderInfoOffset, nullptr, FILE_BEGIN) == cFinderInfoOffset &&
                    ReadFile(handle, bytes, sizeof(bytes), &read, nullptr) && read == sizeof(bytes);
    CloseHandle(handle);
    if (!ok)
        return false;
    outType = QString::fromLatin1(bytes, 4);
    outCreator = QString::fromLatin1(bytes + 4, 4);
    return true;
}

bool FileExtensionManager::getFileInfo(const QString& inPath, QString& outType, QString& outCreator)
{
    if (inPath.isEmpty()) {
        log_debug(QStringLiteral("Cannot get file info for the empty file path"),
                  QStringLiteral("Orlavex::FileExtensionManager::getFileInfo"));
        return false;
    }
    if (getMacFileTypeFromAfpInfo(inPath, outType, outCreator))
        return true;
    const QString companion = AppleDouble::getAppleDoubleCompanionPath(inPath);
    if (companion.isEmpty())
        return false;
    MacFileTypeInfo info;
    // The outputs are assigned even when this lookup fails, so callers may rely on them only if
    // the result is true.
    const bool result = AppleDouble::getMacFileType(companion, &info);
    outType = info.type;
    outCreator = info.creator;
    return result;
}

bool FileExtensionManager::getExtension(const QString& inPath, QString& outExtension)
{
    const QString context = QStringLiteral("Orlavex::FileExtensionManager::getExtension");
    QString type;
    QString creator;
    if (!getFileInfo(inPath, type, creator))
        return false;
    // Type and creator from the stream may contain zero bytes. Eight of them pass getFileInfo, but
    // become two empty strings here and count as no Mac type.
    type.remove(QChar(0));
    creator.remove(QChar(0));
    if (type.isEmpty() && creator.isEmpty())
        return false;
    // The table must have been created beforehand with createPcExchange; it is not loaded on
    // demand.
    const PcExchange* table = PcExchange::instance();
    if (!table) {
        log_assert(QLatin1String("Mac file type correspondence table in not initialized; cannot find extension for "
                                 "the file: ") +
                       inPath,
                   context);
        return false;
    }
    if (table->findExtension(type, creator, outExtension)) {
        // All the values go into one arg call, which substitutes in a single pass, so a "%1"
        // within a path is not taken for a placeholder.
        log_debug(QStringLiteral("Found extension '%4' for Mac type '%1' and creator '%2' of the file '%3'")
                      .arg(type, creator, inPath, outExtension),
                  context);
        return true;
    }
    log_debug(QStringLiteral("Cannot find extension for Mac type '%1' and creator '%2' of the file '%3'")
                  .arg(type, creator, inPath),
              context);
    return false;
}

bool FileExtensionManager::isType(const QString& inPath, const QString& inExtension)
{
    if (inPath.isEmpty()) {
        log_debug(QStringLiteral("Cannot check file type for the empty file path"),
                  QStringLiteral("Orlavex::FileExtensionManager::isType"));
        return false;
    }
    const QString wanted = withoutLeadingDot(inExtension);
    const QFileInfo info(inPath);
    if (info.isFile()) {
        // The suffix is what follows the last dot, "gz" for "a.tar.gz". The Mac type is looked up
        // only if this cheaper test fails, and can then still match a file with a different
        // suffix.
        if (info.suffix().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
        QString extension;
        if (getExtension(inPath, extension) && !extension.isEmpty())
            return withoutLeadingDot(extension).compare(wanted, Qt::CaseInsensitive) == 0;
        return false;
    }
    // Only files are listed, so the recursion goes one level down and does not enter subfolders.
    for (const QFileInfo& file :
         FileHandlerNative::entryInfoList(QDir(inPath), QDir::Files | QDir::NoDotAndDotDot))
        if (isType(file.absoluteFilePath(), inExtension))
            return true;
    return false;
}

QString FileExtensionManager::adjustNameWithExtension(const QString& inPath, const QString& inName)
{
    const QFileInfo info(inPath);
    QString extension;
    // The suffix tested is that of the file at inPath, not of inName. The tests come first to
    // spare files that have a suffix the lookup.
    if (info.isFile() && info.suffix().isEmpty() && getExtension(inPath, extension))
        return inName + extension.toLower();
    return inName;
}

}  // namespace Orlavex
