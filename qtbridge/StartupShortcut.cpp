// The Startup folder and the start-up shortcut, through the shell.
#include "qtbridge/StartupShortcut.h"

#include <shlobj.h>
#include <windows.h>

#include "qtbridge/FileHandlerNative.h"

namespace Orlavex {

namespace StartupShortcutLocal {

const int cShowMinimisedNotActive = SW_SHOWMINNOACTIVE;

// Text the interpreter still expands or ends inside double quotes.
bool isSafeInQuotes(const QString& inText)
{
    for (const QChar unit : inText)
        if (unit == QLatin1Char('"') || unit == QLatin1Char('%') || unit.unicode() < 0x20)
            return false;
    return true;
}

QString quoted(const QString& inText)
{
    return QLatin1Char('"') + inText + QLatin1Char('"');
}

// Releases a COM interface when the scope ends.
template <class Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released()
    {
        if (pointer)
            pointer->Release();
    }
};

// Uninitialises COM when the scope ends.
struct ComScope {
    ~ComScope() { CoUninitialize(); }
};

}  // namespace StartupShortcutLocal

using namespace StartupShortcutLocal;

QString getStartupFolderPath()
{
    WCHAR path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    return QString::fromUtf16(reinterpret_cast<const ushort*>(path));
}

bool createStartupShortcut(const QString& inProgramName, const QString& inProgramFolder,
                           const QString& inShortcutPath)
{
    WCHAR systemFolder[MAX_PATH] = {};
    if (!GetSystemDirectoryW(systemFolder, MAX_PATH))
        return false;
    WCHAR interpreter[MAX_PATH] = {};
    if (!SearchPathW(systemFolder, u"cmd", u".exe", MAX_PATH, interpreter, nullptr))
        return false;

    const QString folder = FileHandlerNative::toNativeSeparators(inProgramFolder);
    const QString program = inProgramName + QLatin1String(".exe");
    if (!isSafeInQuotes(folder) || !isSafeInQuotes(program))
        return false;

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return false;
    ComScope com;
    Released<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.pointer))))
        return false;
    // Quoted, so that spaces and the interpreter's operators in the folder or
    // the name stay part of them; "start" takes its first quoted argument as
    // the window title, hence the empty one.
    const QString arguments = QLatin1String("/C cd /d ") + quoted(folder) + QLatin1String(" && start \"\" ") +
                              quoted(program);
    const QString icon = folder + QLatin1Char('\\') + program;
    link.pointer->SetPath(interpreter);
    link.pointer->SetArguments(FileHandlerNative::units(arguments).c_str());
    link.pointer->SetDescription(FileHandlerNative::units(inProgramName).c_str());
    link.pointer->SetIconLocation(FileHandlerNative::units(icon).c_str(), 0);
    link.pointer->SetShowCmd(cShowMinimisedNotActive);
    link.pointer->SetWorkingDirectory(FileHandlerNative::units(folder).c_str());

    Released<IPersistFile> file;
    if (FAILED(link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.pointer))))
        return false;
    return SUCCEEDED(
        file.pointer->Save(FileHandlerNative::units(FileHandlerNative::toNativeSeparators(inShortcutPath)).c_str(), TRUE));
}

}  // namespace Orlavex
