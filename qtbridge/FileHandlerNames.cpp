// The file handler's names and paths: unique names for temporary and hidden
// items, numbered names, the long-path form, network paths, drive tests,
// separator trimming, link suffixes; and the transfer of file dates through
// the framework's file system.
#include <windows.h>

#include <QDateTime>
#include <QMutexLocker>
#include <QThread>
#include <QTime>

#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "qtbridge/FileHandler.h"
#include "qtbridge/BasicFrameworkSafeInitializer.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerNamesLocal {

// Qt text to a framework path: the full native path (a path relative to the
// current folder or drive made absolute, as Windows would) through UTF-8.
GPathName toPathName(const QString& inPath)
{
    const QByteArray utf8 = FileHandlerNative::fullPath(inPath).toUtf8();
    GPathName path;
    path.SetNativePathString(GString(utf8.constData(), GUTF8Encoding::GetInstance()));
    return path;
}

// Framework text to Qt (through UTF-8).
QString toQString(const GString& inText)
{
    // The length is passed along with the pointer, so the conversion does not depend on a
    // terminating zero.
    const GBuffer utf8 = inText.GetBuffer(GUTF8Encoding::GetInstance());
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8.GetPtr()), utf8.GetLength());
}

// The thread's pseudo-random generator (Qt's per-thread qsrand/qrand pair,
// kept for its seeding rule).
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void seedRandom(uint inSeed)
{
    qsrand(inSeed);
}

// "_" and five hexadecimal digits of the generator.
QString randomTag()
{
    // The mask keeps the low 20 bits, which is what five hexadecimal digits can hold, and shorter
    // values are padded with zeros: 0x1A2B gives "_01a2b".
    return QStringLiteral("_%1").arg(static_cast<uint>(qrand()) & 0xFFFFFu, 5, 16, QLatin1Char('0'));
}
QT_WARNING_POP

}  // namespace FileHandlerNamesLocal

using namespace FileHandlerNamesLocal;

// Tries tagged names until one is not found in the folder, and returns the leaf name only. Nothing
// is created, so the name is free just at the moment of the test; the methods that call this hold
// a mutex around it.
QString FileHandler::createUniqueName(const QString& inBase, const QDir& inFolder)
{
    // Milliseconds since midnight, between 0 and 86399999, so the cast to an unsigned value loses
    // nothing: 00:00:01.500 gives 1500.
    const uint milliseconds = static_cast<uint>(QTime(0, 0, 0, 0).msecsTo(QTime::currentTime()));
    const quintptr thread = reinterpret_cast<quintptr>(QThread::currentThread());
    // Mixing in the thread's address gives threads that call in the same millisecond different
    // seeds. The same thread in the same millisecond gets the same seed and so the same first
    // candidate, which the folder test rejects only once an item of that name exists.
    seedRandom(milliseconds ^ static_cast<uint>(thread));
    QString candidate;
    do {
        // The tag is put on the unchanged base each round, so tags do not pile up after a clash.
        candidate = inBase + randomTag();
    } while (inFolder.exists(candidate));
    return candidate;
}

QString FileHandler::createNameForDelete(const QString& inBase, const QDir& inFolder)
{
    // This lock is separate from the one for temporary items, so the two kinds of request do not
    // wait for each other. It covers choosing the name, not its later use by the caller.
    QMutexLocker locker(&fNameLock);
    return createUniqueName(inBase, inFolder);
}

QString FileHandler::createTempItem(const QString& inName, const QString& inFolder, bool inMakeFolder)
{
    QDir folder(inFolder.isEmpty() ? QDir::tempPath() : inFolder);
    // Held until return, so for a folder the choice of name and the mkdir are one step for other
    // threads coming through here.
    QMutexLocker locker(&fTempItemLock);
    const QString leaf = createUniqueName(inName, folder);
    // An empty result tells the caller that the folder could not be made. For a file no such check
    // exists, as only a path is handed out.
    if (inMakeFolder && !folder.mkdir(leaf))
        return QString();
    return QFileInfo(folder, leaf).absoluteFilePath();
}

QString FileHandler::getTempFilePath(const QString& inName, const QString& inFolder)
{
    return createTempItem(inName, inFolder, false);
}

QString FileHandler::createTempFolderForFile(const QString& inFilePath, const QString& inFolder)
{
    // The whole file name with its suffix is the base, so "C:/a/b.txt" gives a folder such as
    // "b.txt_01a2b".
    return createTempItem(QFileInfo(inFilePath).fileName(), inFolder, true);
}

// Returns the first free numbered leaf name, without its folder. The count starts at 2 because the
// unnumbered name stands for the first version. With separator " " and width 2, "a.tar.gz" splits
// into "a.tar" and "gz" and becomes "a.tar 02.gz", then "a.tar 03.gz" if that is taken. A number
// wider than the width is not cut.
QString FileHandler::getVersionName(const QString& inPath, const QString& inSeparator, int inWidth)
{
    const QFileInfo info(inPath);
    const QDir folder = info.dir();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    for (int counter = 2;; ++counter) {
        // The separator is the caller's text, never a format.
        const QString tag = inSeparator + QStringLiteral("%1").arg(counter, inWidth, 10, QLatin1Char('0'));
        QString candidate = base + tag;
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
        if (!folder.exists(candidate))
            return candidate;
    }
}

QString FileHandler::longFileName(const QString& inPath)
{
    const QString native = FileHandlerNative::toNativeSeparators(inPath);
    // Relative paths and paths starting with "\\.\" come back from longPath without the long
    // prefix; "C:/a/b" becomes "\\?\C:\a\b".
    return FileHandlerNative::longPath(native, isUncPath(native));
}

bool FileHandler::isUncPath(const QString& inPath)
{
    // The size test must precede at(2), which needs a third character. A dot there marks a device
    // path such as "\\.\name", which is no network path; "//server/share" is one.
    return (inPath.startsWith(QLatin1String("//")) || inPath.startsWith(QLatin1String("\\\\"))) && inPath.size() > 2
           && inPath.at(2) != QLatin1Char('.');
}

QString FileHandler::splitOffSlashesFromPath(const QString& inPath, bool inLeading, bool inTrailing,
                                             bool inToForwardSlashes)
{
    QString path = inPath;
    // Converting first means the trimming below has only one kind of separator to deal with. With
    // all three options on, "\\srv\share\" becomes "srv/share"; a path made up only of separators
    // becomes empty.
    if (inToForwardSlashes)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QLatin1Char slash('/');
    const QLatin1Char backslash('\\');
    if (inLeading) {
        while (path.startsWith(slash))
            path.remove(0, 1);
        if (!inToForwardSlashes)
            while (path.startsWith(backslash))
                path.remove(0, 1);
    }
    if (inTrailing) {
        while (path.endsWith(slash))
            path.chop(1);
        if (!inToForwardSlashes)
            while (path.endsWith(backslash))
                path.chop(1);
    }
    return path;
}

// Compares drive letters only, ignoring case: "C:\a" and "c:/b" match. A network or relative path
// has no drive letter at its start, so the answer is false even for two equal ones.
bool FileHandler::checkSameVolume(const QString& inFirst, const QString& inSecond)
{
    QRegExp first(QStringLiteral("^(\\w\\:).*"), Qt::CaseSensitive, QRegExp::RegExp);
    // Each path needs an expression object of its own, since a match stores its captures in the
    // object and both are read below.
    QRegExp second(first);
    if (!first.exactMatch(inFirst) || !second.exactMatch(inSecond))
        return false;
    return first.cap(1).toLower() == second.cap(1).toLower();
}

QString FileHandler::getExtensionFromLink(const QString& inPath)
{
    const QFileInfo info(inPath);
    // For a link the type of the target counts: a link "notes" to "C:/a/b.pdf" gives "pdf",
    // without the dot.
    if (info.isSymLink())
        return QFileInfo(info.symLinkTarget()).suffix();
    return info.suffix();
}

// Reads one date through the framework, which the callers start beforehand. A missing item gives
// false without a log entry; a framework error is caught, logged and also gives false. The time is
// to be used only when the result is true.
bool FileHandler::GetDateTimeInfo(const QString& inPath, bool inCreation, GDateTime& outTime)
{
    if (inPath.isEmpty() || !QFileInfo(inPath).exists())
        return false;
    QString error;
    try {
        const GPathName path = toPathName(inPath);
        if (inCreation)
            GFileSystem::GetCreationDateTime(path, outTime);
        else
            GFileSystem::GetModificationDateTime(path, outTime);
        return true;
    } catch (const GException& exception) {
        error = toQString(exception.GetFullDescription());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    LogAssert(QStringLiteral("Cannot get datetime info for %1: %2").arg(inPath, error), QStringLiteral("GetDateTimeInfo"));
    return false;
}

void FileHandler::SetDateTimeInfo(const QString& inPath, bool inCreation, const GDateTime& inTime)
{
    if (inPath.isEmpty() || !QFileInfo(inPath).exists())
        return;
    QString error;
    try {
        const GPathName path = toPathName(inPath);
        GDateTime current(false);
        if (inCreation)
            GFileSystem::GetCreationDateTime(path, current);
        else
            GFileSystem::GetModificationDateTime(path, current);
        // The present date is read first so that an item which already has the right one is not
        // written to.
        if (current == inTime)
            return;
        if (inCreation)
            GFileSystem::SetCreationDateTime(path, inTime);
        else
            GFileSystem::SetModificationDateTime(path, inTime);
        return;
    } catch (const GException& exception) {
        error = toQString(exception.GetFullDescription());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    LogAssert(QStringLiteral("Cannot set datetime info for %1: %2").arg(inPath, error), QStringLiteral("SetDateTimeInfo"));
}

// Copies the creation date, and with inWithModification the modification
// date too; a date that cannot be read is left as it is at the destination.
void FileHandler::CopyDateTimes(const QString& inSource, const QString& inDestination, bool inWithModification)
{
    // Declared before the dates so that it is destroyed after them; the framework stays up for
    // every call in this method.
    BasicFrameworkSafeInitializer framework;
    if (!framework.initialized)
        return;
    GDateTime created(false);
    if (GetDateTimeInfo(inSource, true, created))
        SetDateTimeInfo(inDestination, true, created);
    if (!inWithModification)
        return;
    GDateTime modified(false);
    if (GetDateTimeInfo(inSource, false, modified))
        SetDateTimeInfo(inDestination, false, modified);
}

}  // namespace Orlavex
