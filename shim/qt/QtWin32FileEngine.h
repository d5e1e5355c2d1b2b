// A Qt file engine for one Windows path of the layer: Qt's own file-system
// engine over the mapped Linux path, reporting names in the Windows form
// Qt uses on Windows ("C:/dir/file", "//server/share/file").
#pragma once

#include <private/qfsfileengine_p.h>

#include <QString>

#include "shim/Win32ShimFiles.h"

namespace QtWin32Shim {

// Qt calls a file engine and its handler from code that cannot pass an
// exception on (under its own locks, from noexcept functions): none of them
// lets one out. A failure of ours (no memory for a name or a mapping) makes
// the handler answer "no engine" and an engine's operation fail, as a call
// the system refused.

// The handler's answer for a name: a new engine for a Windows path the layer
// serves, null for any other name, and null when the engine cannot be made.
QAbstractFileEngine* CreateEngine(const QString& inFileName) noexcept;

// Whether inName is a Windows path the layer serves: a drive letter ("C:",
// "C:/...", "C:\..."), a UNC path or a "\\?\" path.
bool IsWindowsPath(const QString& inName);

// The Linux path of a name given to an engine operation (a folder to make or
// remove, a rename, copy or link target): a Windows path the layer maps, or a
// Linux path as it stands. False for a Windows path the layer cannot map.
bool TargetPath(const QString& inName, QString& outPath);

class FileEngine : public QFSFileEngine {
public:
    // Throws when the name cannot be mapped for want of memory (CreateEngine
    // answers null then).
    explicit FileEngine(const QString& inWindowsName);

    void setFileName(const QString& inFile) noexcept override;
    using QFSFileEngine::open;
    bool open(QIODevice::OpenMode inMode) noexcept override;
    QString fileName(FileName inName = DefaultName) const noexcept override;
    bool isRelativePath() const noexcept override;
    bool caseSensitive() const noexcept override;
    FileFlags fileFlags(FileFlags inType = FileInfoAll) const noexcept override;
    bool mkdir(const QString& inName, bool inCreateParents) const noexcept override;
    bool rmdir(const QString& inName, bool inRecurse) const noexcept override;
    bool rename(const QString& inNewName) noexcept override;
    bool renameOverwrite(const QString& inNewName) noexcept override;
    bool copy(const QString& inNewName) noexcept override;
    bool link(const QString& inNewName) noexcept override;
    Iterator* beginEntryList(QDir::Filters inFilters, const QStringList& inNameFilters) noexcept override;

private:
    void Map(const QString& inWindowsName);
    // After a failed setFileName: the engine names nothing and every
    // operation fails.
    void Unmap() noexcept;
    QString FileNameOf(FileName inName) const;
    bool Rename(const QString& inNewName);
    // The Windows form of a Linux path of this volume (canonical names, link
    // targets); other Linux paths through the layer's drive map.
    QString WindowsForm(const QString& inLinuxPath) const;

    QString mWindowsName;  // as given, '\' turned into '/'
    bool mMapped = false;
    bool mRefuseNextOpen = false;  // after a rename refused for an existing target
    Win32Shim::WindowsPathMapping mMapping;
};

}  // namespace QtWin32Shim
