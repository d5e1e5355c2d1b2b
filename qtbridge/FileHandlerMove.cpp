// The file handler's move of a folder tree item by item, for folders that
// cannot move in one native call (between drives): a new folder at the
// destination for each folder of the tree, each file and each link moved
// into it by one native move. A link is moved as a link, never entered, so
// nothing outside the tree changes. A move that stops part-way puts what it
// had moved back where it came from.
#include <windows.h>

#include <QFile>

#include "core/GDateTime.h"
#include "qtbridge/BasicFrameworkSafeInitializer.h"
#include "qtbridge/FileHandler.h"
#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace FileHandlerMoveLocal {

// Every entry of a folder, hidden and system ones and links whose target is
// gone included.
QFileInfoList entriesOf(const QDir& inFolder)
{
    return FileHandlerNative::entryInfoList(inFolder, QDir::AllEntries | QDir::AllDirs | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot);
}

}  // namespace FileHandlerMoveLocal

using namespace FileHandlerMoveLocal;

bool FileHandler::moveFile(const QString& inSource, const QString& inDestination,
                           BasicFrameworkSafeInitializer* inInitializer)
{
    if (QFile::exists(inDestination)) {
        SetLastError(ERROR_ALREADY_EXISTS);  // as the native move says it
        return false;
    }
    GDateTime created(false);
    const bool haveCreated = inInitializer && inInitializer->initialized && GetDateTimeInfo(inSource, true, created);
    const bool moved = moveNative(inSource, inDestination);
    if (moved && haveCreated)
        SetDateTimeInfo(inDestination, true, created);
    return moved;
}

// Moves one file or link of a tree. A link keeps no dates: those that can be
// read through it are its target's, which may lie outside the tree.
bool FileHandler::moveTreeItem(const QString& inSource, const QString& inDestination,
                               BasicFrameworkSafeInitializer* inInitializer)
{
    return moveFile(inSource, inDestination, FileHandlerNative::isLink(inSource) ? nullptr : inInitializer);
}

bool FileHandler::moveFolderContent(const QDir& inSource, const QDir& inDestination,
                                    BasicFrameworkSafeInitializer* inInitializer)
{
    const QString context = QStringLiteral("FileHandler::moveFolderContent");
    const QFileInfoList entries = entriesOf(inSource);
    for (const QFileInfo& entry : entries) {
        if (FileHandlerNative::isTreeFolder(entry))
            continue;
        if (!moveTreeItem(entry.absoluteFilePath(), inDestination.absoluteFilePath(entry.fileName()), inInitializer)) {
            LogAssert(QLatin1String("Can't copy file: ") + entry.absoluteFilePath(), context);
            return false;
        }
    }
    for (const QFileInfo& entry : entries) {
        if (!FileHandlerNative::isTreeFolder(entry))
            continue;
        if (!moveFolderData(entry.absoluteFilePath(), inDestination.absoluteFilePath(entry.fileName()),
                            inInitializer)) {
            LogAssert(QLatin1String("Can't copy dir: ") + entry.absoluteFilePath(), context);
            return false;
        }
    }
    return true;
}

bool FileHandler::moveFolderData(const QString& inSource, const QString& inDestination,
                                 BasicFrameworkSafeInitializer* inInitializer)
{
    const QString context = QStringLiteral("FileHandler::moveFolderData");
    const QDir source(inSource);
    if (!source.exists())
        return false;
    const QDir destination(inDestination);
    const QString name = destination.dirName();
    QDir parent(destination);
    if (!parent.cdUp()) {
        LogAssert(QLatin1String("Can't make cdUp: ") + parent.absolutePath(), context);
        return false;
    }
    if (!parent.mkdir(name)) {
        LogAssert(QLatin1String("Can't create directory: ") + name, context);
        return false;
    }
    const QString made = parent.absoluteFilePath(name);
    GDateTime created(false);
    GDateTime modified(false);
    bool haveCreated = false;
    bool haveModified = false;
    if (inInitializer && inInitializer->initialized) {
        haveCreated = GetDateTimeInfo(inSource, true, created);
        haveModified = GetDateTimeInfo(inSource, false, modified);
    }
    if (!moveFolderContent(source, QDir(made), inInitializer)) {
        // What moved exists only here: it goes back, and with it the folder
        // made for it, so that nothing is left for a later attempt to replace.
        moveFolderBack(made, inSource, inInitializer);
        return false;
    }
    if (haveCreated)
        SetDateTimeInfo(made, true, created);
    if (haveModified)
        SetDateTimeInfo(made, false, modified);
    return true;
}

// The source folders of a tree moved item by item stay in place until the
// whole tree has moved; what went back finds its folder there (or gets a new
// one). An item that cannot go back stays where it is and is logged, and so
// does the folder that holds it.
bool FileHandler::moveFolderBack(const QString& inMoved, const QString& inSource,
                                 BasicFrameworkSafeInitializer* inInitializer)
{
    const QString context = QStringLiteral("FileHandler::moveFolderData");
    const QDir source(inSource);
    bool whole = true;
    for (const QFileInfo& entry : entriesOf(QDir(inMoved))) {
        const QString back = source.absoluteFilePath(entry.fileName());
        bool returned = false;
        if (FileHandlerNative::isTreeFolder(entry)) {
            const QFileInfo there(back);
            returned = (FileHandlerNative::isTreeFolder(there) ||
                        (!FileHandlerNative::presentOrLink(back) && source.mkdir(entry.fileName()))) &&
                       moveFolderBack(entry.absoluteFilePath(), back, inInitializer);
        } else {
            returned = moveTreeItem(entry.absoluteFilePath(), back, inInitializer);
        }
        if (!returned) {
            LogAssert(QLatin1String("Can't move back: ") + entry.absoluteFilePath(), context);
            whole = false;
        }
    }
    return whole && FileHandlerNative::removeFolder(inMoved);
}

}  // namespace Orlavex
