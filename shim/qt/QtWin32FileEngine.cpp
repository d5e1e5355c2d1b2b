// Qt's file-system engine over the Linux path the layer maps a Windows path
// to. Names given to Qt (the path, rename and copy targets, folders to make
// or remove) are mapped; names Qt reports are given back in Windows form.
#include "QtWin32FileEngine.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>

#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace QtWin32Shim {

namespace {

bool IsSeparator(QChar inChar)
{
    return inChar == QLatin1Char('/') || inChar == QLatin1Char('\\');
}

std::u16string ToU16(const QString& inText)
{
    return std::u16string(reinterpret_cast<const char16_t*>(inText.utf16()), static_cast<size_t>(inText.size()));
}

QString FromU16(const std::u16string& inText)
{
    return QString::fromUtf16(inText.data(), static_cast<int>(inText.size()));
}

// Qt's spelling of a Windows path: '/' as separator.
QString QtForm(const std::u16string& inWindowsPath)
{
    QString result = FromU16(inWindowsPath);
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

// Runs an operation Qt called: a failure of ours (an exception) fails the
// operation with inFailure instead of unwinding into Qt.
template <class Result, class Operation>
Result Guarded(const Result& inFailure, Operation&& inOperation) noexcept
{
    try {
        return inOperation();
    } catch (...) {
        return inFailure;
    }
}

bool TryMap(const QString& inName, Win32Shim::WindowsPathMapping& outMapping)
{
    return IsWindowsPath(inName) && Win32Shim::MapWindowsPath(ToU16(inName), outMapping) == ERROR_SUCCESS;
}

// Lists a mapped folder by its Linux path; QDirIterator filters the entries
// and builds their Windows paths from the folder's Windows path.
class FolderIterator : public QAbstractFileEngineIterator {
public:
    FolderIterator(QDir::Filters inFilters, const QStringList& inNameFilters, const QString& inLinuxFolder)
        : QAbstractFileEngineIterator(inFilters, inNameFilters),
          mEntries(inLinuxFolder, QDir::AllEntries | QDir::Hidden | QDir::System)
    {
    }

    bool hasNext() const noexcept override
    {
        return Guarded(false, [this] { return mEntries.hasNext(); });
    }

    QString next() noexcept override
    {
        return Guarded(QString(), [this] {
            mEntries.next();
            mCurrentName = mEntries.fileName();
            return currentFilePath();
        });
    }

    QString currentFileName() const noexcept override { return mCurrentName; }

private:
    mutable QDirIterator mEntries;
    QString mCurrentName;
};

// An engine kept ready for a Windows path that comes when no memory is left
// to make one: the handler's answer must be ours then too.
std::atomic<FileEngine*> sSpareEngine(nullptr);

struct SpareEngineRelease {
    ~SpareEngineRelease() { delete sSpareEngine.exchange(nullptr); }
} sSpareEngineRelease;

// A new unnamed engine; the spare when none can be made, null when there is
// none either. Makes a new spare when there is none.
FileEngine* NewEngine() noexcept
{
    if (sSpareEngine.load() == nullptr) {
        Guarded(true, [] {
            std::unique_ptr<FileEngine> spare(new FileEngine);
            FileEngine* none = nullptr;
            if (sSpareEngine.compare_exchange_strong(none, spare.get()))
                spare.release();
            return true;
        });
    }
    FileEngine* engine = Guarded(static_cast<FileEngine*>(nullptr), [] { return new FileEngine; });
    return engine != nullptr ? engine : sSpareEngine.exchange(nullptr);
}

}  // namespace

QAbstractFileEngine* CreateEngine(const QString& inFileName) noexcept
{
    if (!IsWindowsPath(inFileName))
        return nullptr;
    std::unique_ptr<FileEngine> engine(NewEngine());
    if (!engine)
        return nullptr;
    if (!engine->Name(inFileName))
        return engine.release();  // fails every operation
    // "//name" is a Linux path too: taken only when it names a share.
    if (!engine->IsMapped() && inFileName.startsWith(QLatin1String("//")))
        return nullptr;
    return engine.release();
}

bool IsWindowsPath(const QString& inName)
{
    if (inName.size() >= 2 && inName.at(1) == QLatin1Char(':') && inName.at(0).unicode() < 0x80 &&
        inName.at(0).isLetter())
        return inName.size() == 2 || IsSeparator(inName.at(2));
    // UNC and "\\?\" paths; "//name" is a UNC path too, as on Windows.
    return inName.size() > 2 && IsSeparator(inName.at(0)) && IsSeparator(inName.at(1)) && !IsSeparator(inName.at(2));
}

bool TargetPath(const QString& inName, QString& outPath)
{
    if (!IsWindowsPath(inName)) {
        outPath = inName;
        return true;
    }
    Win32Shim::WindowsPathMapping mapping;
    if (!TryMap(inName, mapping))
        return false;
    outPath = QString::fromStdString(mapping.LinuxPath);
    return true;
}

FileEngine::FileEngine() = default;

bool FileEngine::Name(const QString& inName) noexcept
{
    if (Guarded(false, [&] {
            Map(inName);
            return true;
        }))
        return true;
    Unmap(inName);
    return false;
}

void FileEngine::Map(const QString& inWindowsName)
{
    Unmap(inWindowsName);
    Win32Shim::WindowsPathMapping mapping;
    if (!TryMap(inWindowsName, mapping))
        return;
    QFSFileEngine::setFileName(QString::fromStdString(mapping.LinuxPath));
    mMapping = std::move(mapping);
    mMapped = true;
}

void FileEngine::Unmap(const QString& inName) noexcept
{
    mMapped = false;
    mRefuseNextOpen = false;
    mWindowsName = inName;
    mMapping = Win32Shim::WindowsPathMapping();
    Guarded(true, [this] {
        mWindowsName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QFSFileEngine::setFileName(QString());
        return true;
    });
}

void FileEngine::setFileName(const QString& inFile) noexcept
{
    Name(inFile);
}

bool FileEngine::open(QIODevice::OpenMode inMode) noexcept
{
    return Guarded(false, [&] {
        if (mRefuseNextOpen) {
            mRefuseNextOpen = false;
            setError(QFile::RenameError, QStringLiteral("Destination file exists"));
            return false;
        }
        if (!mMapped) {
            setError(QFile::OpenError, QStringLiteral("The path %1 names no drive or share").arg(mWindowsName));
            return false;
        }
        return QFSFileEngine::open(inMode);
    });
}

QString FileEngine::WindowsForm(const QString& inLinuxPath) const
{
    if (inLinuxPath.isEmpty())
        return QString();
    const QString volumeFolder = QString::fromStdString(mMapping.VolumeFolder);
    if (volumeFolder != QLatin1String("/") && inLinuxPath.startsWith(volumeFolder) &&
        (inLinuxPath.size() == volumeFolder.size() || inLinuxPath.at(volumeFolder.size()) == QLatin1Char('/'))) {
        QString root = QtForm(mMapping.VolumeRoot);
        if (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        const QString rest = inLinuxPath.mid(volumeFolder.size());
        return root + (rest.isEmpty() ? QStringLiteral("/") : rest);
    }
    return QtForm(Win32Shim::ToWindowsPath(inLinuxPath.toStdString()));
}

QString FileEngine::fileName(FileName inName) const noexcept
{
    return Guarded(QString(), [&] { return FileNameOf(inName); });
}

QString FileEngine::FileNameOf(FileName inName) const
{
    const int lastSeparator = mWindowsName.lastIndexOf(QLatin1Char('/'));
    const bool driveForm = mWindowsName.size() >= 2 && mWindowsName.at(1) == QLatin1Char(':');
    switch (inName) {
    case DefaultName:
        return mWindowsName;
    case BaseName:
        return lastSeparator < 0 ? (driveForm ? mWindowsName.mid(2) : mWindowsName) : mWindowsName.mid(lastSeparator + 1);
    case PathName:
        if (lastSeparator < 0)
            return driveForm ? mWindowsName.left(2) : QStringLiteral(".");
        return driveForm && lastSeparator == 2 ? mWindowsName.left(3) : mWindowsName.left(lastSeparator);
    case AbsoluteName:
        return mMapped ? QtForm(mMapping.FullPath) : mWindowsName;
    case AbsolutePathName: {
        if (!mMapped)
            return FileNameOf(PathName);
        if (mMapping.IsVolumeRoot)
            return QtForm(mMapping.VolumeRoot);
        const QString full = QtForm(mMapping.FullPath);
        const QString folder = full.left(full.lastIndexOf(QLatin1Char('/')));
        const QString root = QtForm(mMapping.VolumeRoot);
        return folder.size() < root.size() ? root : folder;
    }
    case CanonicalName:
    case CanonicalPathName:
    case LinkName:
        return mMapped ? WindowsForm(QFSFileEngine::fileName(inName)) : QString();
    default:
        return QString();
    }
}

bool FileEngine::isRelativePath() const noexcept
{
    return false;
}

bool FileEngine::caseSensitive() const noexcept
{
    return false;
}

QAbstractFileEngine::FileFlags FileEngine::fileFlags(FileFlags inType) const noexcept
{
    return Guarded(FileFlags(), [&] {
        if (!mMapped)
            return FileFlags();
        FileFlags flags = QFSFileEngine::fileFlags(inType);
        if ((inType & FlagsMask) && mMapping.IsVolumeRoot)
            flags |= RootFlag;
        return flags;
    });
}

bool FileEngine::mkdir(const QString& inName, bool inCreateParents) const noexcept
{
    return Guarded(false, [&] {
        QString target;
        return mMapped && TargetPath(inName, target) && QFSFileEngine::mkdir(target, inCreateParents);
    });
}

bool FileEngine::rmdir(const QString& inName, bool inRecurse) const noexcept
{
    return Guarded(false, [&] {
        QString target;
        return mMapped && TargetPath(inName, target) && QFSFileEngine::rmdir(target, inRecurse);
    });
}

bool FileEngine::rename(const QString& inNewName) noexcept
{
    return Guarded(false, [&] { return Rename(inNewName); });
}

bool FileEngine::Rename(const QString& inNewName)
{
    QString target;
    if (!mMapped || !TargetPath(inNewName, target))
        return false;
    const QString source = QFSFileEngine::fileName(DefaultName);
    if (target == source) {
        // The same item found ignoring case: a change of case keeps the new spelling.
        QString newName = inNewName;
        newName.replace(QLatin1Char('\\'), QLatin1Char('/'));
        target = source.left(source.lastIndexOf(QLatin1Char('/')) + 1) + newName.mid(newName.lastIndexOf(QLatin1Char('/')) + 1);
    } else if (QFileInfo::exists(target)) {
        // As on Windows, a rename does not replace an existing item. QFile
        // checks that only for Linux names and would copy over the target
        // when the rename fails: its next open for that copy is refused.
        setError(QFile::RenameError, QStringLiteral("Destination file exists"));
        mRefuseNextOpen = true;
        return false;
    }
    return QFSFileEngine::rename(target);
}

bool FileEngine::renameOverwrite(const QString& inNewName) noexcept
{
    return Guarded(false, [&] {
        QString target;
        return mMapped && TargetPath(inNewName, target) && QFSFileEngine::renameOverwrite(target);
    });
}

bool FileEngine::copy(const QString& inNewName) noexcept
{
    return Guarded(false, [&] {
        // Qt copies through a temporary file beside the target, which it
        // makes with its own engine: copy between the Linux paths instead.
        QString target;
        if (!mMapped || !TargetPath(inNewName, target))
            return false;
        QFile source(QFSFileEngine::fileName(DefaultName));
        if (source.copy(target))
            return true;
        setError(source.error(), source.errorString());
        return false;
    });
}

bool FileEngine::link(const QString& inNewName) noexcept
{
    return Guarded(false, [&] {
        QString target;
        return mMapped && TargetPath(inNewName, target) && QFSFileEngine::link(target);
    });
}

QAbstractFileEngine::Iterator* FileEngine::beginEntryList(QDir::Filters inFilters,
                                                          const QStringList& inNameFilters) noexcept
{
    return Guarded(static_cast<Iterator*>(nullptr), [&]() -> Iterator* {
        if (!mMapped)
            return nullptr;
        return new FolderIterator(inFilters, inNameFilters, QString::fromStdString(mMapping.LinuxPath));
    });
}

}  // namespace QtWin32Shim
