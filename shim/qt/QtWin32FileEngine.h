// A Qt file engine for one Windows path of the layer: Qt's own file-system
// engine over the mapped Linux path, reporting names in the Windows form
// Qt uses on Windows ("C:/dir/file", "//server/share/file").
#pragma once

#include <private/qfsfileengine_p.h>

#include <QString>

#include "shim/Win32ShimFiles.h"

namespace QtWin32Shim {

// Whether inName is a Windows path the layer serves: a drive letter ("C:",
// "C:/...", "C:\..."), a UNC path or a "\\?\" path.
bool IsWindowsPath(const QString& inName);

// The Linux path of a name given to an engine operation (a folder to make or
// remove, a rename, copy or link target): a Windows path the layer maps, or a
// Linux path as it stands. False for a Windows path the layer cannot map.
bool TargetPath(const QString& inName, QString& outPath);

class FileEngine : public QFSFileEngine {
public:
    explicit FileEngine(const QString& inWindowsName);

    void setFileName(const QString& inFile) override;
    using QFSFileEngine::open;
    bool open(QIODevice::OpenMode inMode) override;
    QString fileName(FileName inName = DefaultName) const override;
    bool isRelativePath() const override;
    bool caseSensitive() const override;
    FileFlags fileFlags(FileFlags inType = FileInfoAll) const override;
    bool mkdir(const QString& inName, bool inCreateParents) const override;
    bool rmdir(const QString& inName, bool inRecurse) const override;
    bool rename(const QString& inNewName) override;
    bool renameOverwrite(const QString& inNewName) override;
    bool copy(const QString& inNewName) override;
    bool link(const QString& inNewName) override;
    Iterator* beginEntryList(QDir::Filters inFilters, const QStringList& inNameFilters) override;

private:
    void Map(const QString& inWindowsName);
    // The Windows form of a Linux path of this volume (canonical names, link
    // targets); other Linux paths through the layer's drive map.
    QString WindowsForm(const QString& inLinuxPath) const;

    QString mWindowsName;  // as given, '\' turned into '/'
    bool mMapped = false;
    bool mRefuseNextOpen = false;  // after a rename refused for an existing target
    Win32Shim::WindowsPathMapping mMapping;
};

}  // namespace QtWin32Shim
