// The Windows calls behind the file handler's Qt operations.
#include "qtbridge/FileHandlerNative.h"

#include <windows.h>

namespace Orlavex {
namespace FileHandlerNative {

namespace FileHandlerNativeLocal {

bool isSeparator(QChar inUnit)
{
    return inUnit == QLatin1Char('/') || inUnit == QLatin1Char('\\');
}

const WCHAR* api(const std::u16string& inUnits)
{
    // The pointer belongs to the string passed in. Where that string is a temporary, as in
    // attributesOf, the pointer holds only until the end of the full expression.
    return inUnits.c_str();
}

QString apiPath(const QString& inPath);

DWORD attributesOf(const QString& inPath)
{
    // Windows reports a link's own attributes here, not those of its target. On failure the value
    // has all bits set, so callers must compare it with INVALID_FILE_ATTRIBUTES before testing
    // single bits.
    return GetFileAttributesW(api(units(apiPath(inPath))));
}

// Keeps the entries a Windows listing with these filters would give.
template <class Entry, class Path>
QList<Entry> filterByAttributes(const QList<Entry>& inEntries, QDir::Filters inFilters, Path inPathOf)
{
    const bool wantHidden = inFilters.testFlag(QDir::Hidden);
    const bool wantSystem = inFilters.testFlag(QDir::System);
    // With both kinds wanted there is nothing to drop, which saves one attribute query for each
    // entry.
    if (wantHidden && wantSystem)
        return inEntries;
    QList<Entry> kept;
    for (const Entry& entry : inEntries) {
        const DWORD attributes = attributesOf(inPathOf(entry));
        // An entry whose attributes cannot be read is kept, so a failed query does not make an
        // item vanish from the listing.
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!wantHidden && (attributes & FILE_ATTRIBUTE_HIDDEN))
                continue;
            if (!wantSystem && (attributes & FILE_ATTRIBUTE_SYSTEM))
                continue;
        }
        kept.append(entry);
    }
    return kept;
}

// The long form of a path whatever its separators (the helpers cannot reach
// the file handler's own longFileName).
QString apiPath(const QString& inPath)
{
    const QString native = toNativeSeparators(inPath);
    // The same rule as FileHandler::isUncPath, reduced to backslashes because the path is already
    // converted. The two have to stay in step, or one path would get two different long forms.
    const bool unc = native.size() > 2 && native.startsWith(QLatin1String("\\\\")) && native.at(2) != QLatin1Char('.');
    return longPath(native, unc);
}

}  // namespace FileHandlerNativeLocal

using namespace FileHandlerNativeLocal;

QString toNativeSeparators(const QString& inPath)
{
    QString native = inPath;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native;
}

// "C:\a" and "\\server\share" count as absolute. "C:a" and "\a" do not, because they still depend
// on the current folder or drive.
bool isAbsoluteNative(const QString& inNative)
{
    if (inNative.size() >= 3 && inNative.at(0).isLetter() && inNative.at(1) == QLatin1Char(':')
        && isSeparator(inNative.at(2)))
        return true;
    return inNative.size() >= 2 && isSeparator(inNative.at(0)) && isSeparator(inNative.at(1));
}

QString fullPath(const QString& inPath)
{
    const QString native = toNativeSeparators(inPath);
    const std::u16string text = units(native);
    // Leaves room for a current folder to be put in front: a path of 10 units gets a buffer of
    // 270.
    std::u16string full(text.size() + MAX_PATH, u'\0');
    DWORD length = GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    // On success the call returns the length without the terminating zero, so it is smaller than
    // the buffer. For a full path of 300 units and a buffer of 270 it returns 301; the second call
    // then returns 300, which fits.
    if (length >= full.size()) {
        full.assign(length, u'\0');  // the length asked for counts the terminating zero
        length = GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    // Zero means the call failed, and a length still too large means the second try did not fit
    // either. Both fall back to the path with its separators converted.
    if (length == 0 || length >= full.size())
        return native;
    return QString::fromUtf16(reinterpret_cast<const ushort*>(full.data()), static_cast<int>(length));
}

QString longPath(const QString& inPath, bool inIsUnc)
{
    const QString native = toNativeSeparators(inPath);
    // Windows does not resolve a path with the long prefix against the current folder, so a
    // relative path must stay without it.
    if (native.startsWith(QLatin1String("\\\\.\\")) || !isAbsoluteNative(native))
        return native;
    // The long form reaches names exactly as written: the path is first
    // read as the system reads it, so that "C:\t\D." stays the item "C:\t\D".
    const QString full = fullPath(native);
    // mid(2) drops the two leading backslashes, which the prefix replaces: "\\srv\share\a" becomes
    // "\\?\UNC\srv\share\a".
    if (inIsUnc)
        return QLatin1String("\\\\?\\UNC\\") + full.mid(2);
    return QLatin1String("\\\\?\\") + full;
}

std::u16string units(const QString& inText)
{
    return std::u16string(reinterpret_cast<const char16_t*>(inText.utf16()), static_cast<size_t>(inText.size()));
}

QString errorText(uint32_t inError)
{
    WCHAR* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the variable,
    // hence the cast of &text and the LocalFree below. IGNORE_INSERTS is needed because no
    // arguments are supplied for placeholders in a message.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, inError, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString result;
    // System messages end in a line break, which trimmed() removes so that the text fits into a
    // log line.
    if (length > 0 && text)
        result = QString::fromUtf16(reinterpret_cast<const ushort*>(text), static_cast<int>(length)).trimmed();
    if (text)
        LocalFree(text);
    return result.isEmpty() ? QStringLiteral("Unknown error") : result;
}

QString lastErrorText()
{
    // Has to be called straight after the failed call, before another Windows call replaces the
    // thread's last error.
    return errorText(GetLastError());
}


bool deleteFile(const QString& inPath, QString& outError)
{
    // A link to a folder is removed as Windows removes one, by the folder
    // call: the link goes, its target stays.
    const std::u16string path = units(apiPath(inPath));
    const DWORD attributes = GetFileAttributesW(api(path));
    // Both bits are required, so an ordinary folder does not reach RemoveDirectoryW here. With
    // unreadable attributes the choice falls to DeleteFileW, whose failure supplies the error
    // text.
    const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folderLink ? RemoveDirectoryW(api(path)) : DeleteFileW(api(path)))
        return true;
    outError = lastErrorText();
    return false;
}

bool removeFolder(const QString& inPath)
{
    // Windows removes only an empty folder this way; one that still holds an item stays, and the
    // result is false.
    return RemoveDirectoryW(api(units(apiPath(inPath)))) != 0;
}

bool move(const QString& inSource, const QString& inDestination)
{
    // MoveFileW does not replace an existing item, so callers must clear the destination first. It
    // cannot take a folder to another drive.
    return MoveFileW(api(units(apiPath(inSource))), api(units(apiPath(inDestination)))) != 0;
}

bool copyFile(const QString& inSource, const QString& inDestination, QString& outError)
{
    // TRUE makes the call fail when the destination exists, so nothing is overwritten.
    if (CopyFileW(api(units(apiPath(inSource))), api(units(apiPath(inDestination))), TRUE))
        return true;
    outError = lastErrorText();
    return false;
}

QFileDevice::Permissions permissions(const QFileInfo& inInfo)
{
    QFileDevice::Permissions result = inInfo.permissions();
    // The read-only attribute is looked up separately, and when it is set all four write flags are
    // cleared from what Qt reports.
    const DWORD attributes = attributesOf(inInfo.absoluteFilePath());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        result &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    return result;
}

bool setPermissions(const QString& inPath, QFileDevice::Permissions inPermissions, QString& outError)
{
    const std::u16string path = units(apiPath(QFileInfo(inPath).absoluteFilePath()));
    const DWORD attributes = GetFileAttributesW(api(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        outError = lastErrorText();
        return false;
    }
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Only the read-only attribute can express the request: any one write flag clears it, and none
    // at all sets it. Attributes 0x20 without a write flag become 0x21.
    DWORD wanted = (inPermissions & writable) ? (attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))
                                              : (attributes | FILE_ATTRIBUTE_READONLY);
    // If read-only was the only attribute, clearing it leaves 0. Windows expresses "no attributes"
    // as FILE_ATTRIBUTE_NORMAL, so that is passed instead.
    if (wanted == 0)
        wanted = FILE_ATTRIBUTE_NORMAL;
    if (wanted != attributes && !SetFileAttributesW(api(path), wanted)) {
        outError = lastErrorText();
        return false;
    }
    return true;
}

bool isCompanionName(const QString& inName)
{
    return inName.startsWith(QLatin1String("._"));
}

bool presentOrLink(const QString& inPath)
{
    const QFileInfo info(inPath);
    // exists() looks at a link's target and is false when that is gone; the second test still
    // finds the link itself, which occupies the name all the same.
    return info.exists() || info.isSymLink();
}

bool isHidden(const QFileInfo& inInfo)
{
    const DWORD attributes = attributesOf(inInfo.absoluteFilePath());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

bool isTreeFolder(const QFileInfo& inInfo)
{
    // isDir() is also true for a link to a folder, so the link test is what keeps a walk inside
    // its own tree.
    return inInfo.isDir() && !inInfo.isSymLink();
}

bool isLink(const QString& inPath)
{
    const DWORD attributes = attributesOf(inPath);
    // Any reparse point counts, whatever its kind. An item whose attributes cannot be read is
    // reported as no link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Two paths lead to the same item when volume and index both agree. The link itself is not asked
// for, so a link yields the identity of its target. On failure outId is left as it was.
bool itemId(const QString& inPath, ItemId& outId)
{
    // No data access: another program's handle, whatever it shares, does not
    // stand in the way; the backup flag lets a folder be opened.
    const HANDLE item =
        CreateFileW(api(units(apiPath(inPath))), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (item == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(item, &information) != 0;
    CloseHandle(item);
    if (known) {
        outId.volume = information.dwVolumeSerialNumber;
        // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32:
        // high 1 and low 2 give 0x100000002.
        outId.index = (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    return known;
}

QFileInfoList entryInfoList(const QDir& inFolder, QDir::Filters inFilters)
{
    // Hidden and system entries are always requested from Qt, and those not wanted are then
    // dropped by their Windows attributes. With Files and Hidden, system files are listed first
    // and filtered out afterwards. NoSort leaves the order open, so callers must not rely on one.
    const QFileInfoList all = inFolder.entryInfoList(inFilters | QDir::Hidden | QDir::System, QDir::NoSort);
    return filterByAttributes(all, inFilters, [](const QFileInfo& inInfo) { return inInfo.absoluteFilePath(); });
}

QStringList entryList(const QDir& inFolder, QDir::Filters inFilters)
{
    const QStringList all = inFolder.entryList(inFilters | QDir::Hidden | QDir::System, QDir::NoSort);
    const QList<QString> kept =
        filterByAttributes(QList<QString>(all), inFilters,
                           [&inFolder](const QString& inName) { return inFolder.absoluteFilePath(inName); });
    return QStringList(kept);
}

}  // namespace FileHandlerNative
}  // namespace Orlavex
