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
// an engine's operation fail, as a call the system refused.

// The handler's answer for a name: an engine for a Windows path, null for
// any other name. Whether a name is a Windows path is decided without
// memory, and a Windows path whose mapping fails still gets an engine of
// ours, one that fails every operation (made beforehand when no memory is
// left for it): Qt's own engine would take "C:/dir/file" for a relative
// Linux path and write below the current folder. Null for a Windows path
// only when not even that engine can be had.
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
    // An engine that names nothing: every operation fails until it is named.
    FileEngine();

    // Names the engine inName and maps it. False when the mapping failed for
    // want of memory: the engine then keeps the name and fails every
    // operation, as it does for a path the layer does not serve.
    bool Name(const QString& inName) noexcept;
    bool IsMapped() const { return mMapped; }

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
    // The engine names inName, maps nothing and fails every operation.
    void Unmap(const QString& inName) noexcept;
    QString FileNameOf(FileName inName) const;
    bool Rename(const QString& inNewName);
    // The Windows form of a Linux path of this volume (canonical names, link
    // targets); other Linux paths through the layer's drive map.
    QString WindowsForm(const QString& inLinuxPath) const;

    QString mWindowsName;  // as given, '\' turned into '/' (where memory allowed)
    bool mMapped = false;
    bool mRefuseNextOpen = false;  // after a rename refused for an existing target
    Win32Shim::WindowsPathMapping mMapping;
};

}  // namespace QtWin32Shim
