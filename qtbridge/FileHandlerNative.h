// The Windows calls behind the file handler's Qt operations.
//
// On Windows, Qt's file operations are these calls: deleting, renaming and
// copying honour share modes and the read-only attribute, "hidden" is the
// hidden attribute, and Qt's user permissions are the read-only attribute.
// The file handler makes them through the Windows layer with the long-path
// form of each path, so it behaves the same on every file system.
#pragma once

#include <cstdint>
#include <string>

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace Orlavex {
namespace FileHandlerNative {

// QDir::toNativeSeparators as on Windows: every '/' becomes '\'.
QString toNativeSeparators(const QString& inPath);
// True for "C:\..." (or "C:/...") and for "\\server..." (or "//server...").
bool isAbsoluteNative(const QString& inNative);
// The full native path as GetFullPathNameW gives it: made absolute, "." and
// ".." resolved, trailing dots and spaces of names dropped, as the system
// reads a path it is given; the path with native separators when it has
// none.
QString fullPath(const QString& inPath);
// The long-path form: "\\?\" + full path, "\\?\UNC\" + full server path
// without its two leading separators; relative and "\\.\" paths only get
// native separators. The long form turns the system's reading of names off
// (a name is taken as written), so an absolute path is made full first: it
// names the item the plain path names. inIsUnc says whether the path is a
// network path.
QString longPath(const QString& inPath, bool inIsUnc);
// The UTF-16 units of a text, NUL-terminated, for the wide Windows calls.
std::u16string units(const QString& inText);

// A Windows error as text ("Unknown error" when it has none).
QString errorText(uint32_t inError);
// The last Windows error as text.
QString lastErrorText();

// Each returns false with the Windows error text in outError. A symbolic
// link (to a file or a folder) is deleted itself, never its target.
bool deleteFile(const QString& inPath, QString& outError);
bool removeFolder(const QString& inPath);
// Moves a file or folder; fails when the target exists.
bool move(const QString& inSource, const QString& inDestination);
// Copies a file to a path that must not exist yet; keeps the last-write time.
bool copyFile(const QString& inSource, const QString& inDestination, QString& outError);

// The owner permissions as Windows Qt reports them: a read-only item has no
// write permission.
QFileDevice::Permissions permissions(const QFileInfo& inInfo);
// Windows Qt: any write permission clears the read-only attribute, none sets it.
bool setPermissions(const QString& inPath, QFileDevice::Permissions inPermissions, QString& outError);

// An AppleDouble companion's name: it begins with "._" (case-sensitive).
bool isCompanionName(const QString& inName);

// Present: the item exists or is a symbolic link (whose target may be missing).
bool presentOrLink(const QString& inPath);

// Attribute tests of an existing item.
bool isHidden(const QFileInfo& inInfo);
// A folder that the operations enter: a folder that is no link (a link to
// a folder is handled as a file is).
bool isTreeFolder(const QFileInfo& inInfo);
// A symbolic link or junction (a reparse point), whether or not its target
// exists; a shortcut file is no link.
bool isLink(const QString& inPath);

// What names an existing file or folder whatever path leads to it (another
// drive letter on the same volume, a link on the way or at the end): the
// volume's serial number and the item's index on the volume.
struct ItemId {
    uint32_t volume = 0;
    uint64_t index = 0;
    bool operator==(const ItemId& inOther) const { return volume == inOther.volume && index == inOther.index; }
};
// False when the item cannot be reached (missing, a link whose target is gone).
bool itemId(const QString& inPath, ItemId& outId);

// QDir listings where "hidden" and "system" are the Windows attributes: an
// entry with such an attribute is listed only when the filter asks for it;
// every other entry (a name with a leading '.' included) is listed.
QFileInfoList entryInfoList(const QDir& inFolder, QDir::Filters inFilters);
QStringList entryList(const QDir& inFolder, QDir::Filters inFilters);

}  // namespace FileHandlerNative
}  // namespace Orlavex
