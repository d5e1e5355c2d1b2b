#include "platform/win32/PWinExternalProcessImp.h"

#include <windows.h>

#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/GProcessInfo.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace {
namespace PWinExternalProcessImpLocal {

// The system text of a path: empty stays empty (no text for the system).
std::u16string APIText(const GPathName& inPath)
{
    if (inPath.IsEmpty())
        return std::u16string();
    return PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
}

}  // namespace PWinExternalProcessImpLocal
}  // namespace

PWinExternalProcessImp::PWinExternalProcessImp()
    : fLookedFor(false), fProcessID(0), fReturnValue(0)
{
}

PWinExternalProcessImp::PWinExternalProcessImp(int32_t inProcessID)
    : fLookedFor(false), fProcessID(inProcessID), fReturnValue(0)
{
}

PWinExternalProcessImp::~PWinExternalProcessImp() = default;

bool PWinExternalProcessImp::IsBatchFile(const GPathName& inExecutable)
{
    GString extension = inExecutable.GetExtension();
    extension.ToLower();
    return extension == GString("bat") || extension == GString("cmd");
}

bool PWinExternalProcessImp::Run(const GPathName& inExecutable, const GTable<GString>& inArguments,
                                 bool inShowWindow, bool inArgumentsQuoted, const GPathName& inWorkingFolder)
{
    namespace L = PWinExternalProcessImpLocal;
    if (!GFileSystem::TryFileExists(inExecutable))
        return false;
    const bool batchFile = IsBatchFile(inExecutable);
    std::u16string line;
    if (!BuildCommandLine(PWin32PathNameText::GetUnits(inExecutable.GetNativePathString()), inArguments,
                          inArgumentsQuoted, batchFile, line))
        return false;
    std::vector<WCHAR> commandLine(line.begin(), line.end());
    commandLine.push_back(0);  // the system may write into the line: a copy of our own

    // A program is named by its path; a batch file leaves the system to find
    // the command interpreter through the command line.
    const std::u16string application = batchFile ? std::u16string() : L::APIText(inExecutable);
    const std::u16string folder = L::APIText(inWorkingFolder);

    STARTUPINFOW startup = STARTUPINFOW();
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = inShowWindow ? SW_SHOW : SW_HIDE;
    PROCESS_INFORMATION started = PROCESS_INFORMATION();
    if (!CreateProcessW(batchFile ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return false;

    fProcess.Reset(started.hProcess);
    fThread.Reset(started.hThread);
    fProcessID = static_cast<int32_t>(started.dwProcessId);
    fLookedFor = true;
    fReturnValue = 0;
    return true;
}

void PWinExternalProcessImp::LookForProcess()
{
    if (fLookedFor || fProcessID == 0)
        return;
    // Setting the priority needs its own right; a process that grants only
    // the query is still watched. Memory running out says nothing about the
    // process: it raises, and the next look tries again.
    const DWORD id = static_cast<DWORD>(fProcessID);
    fProcess.Reset(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_INFORMATION, FALSE, id));
    if (!fProcess.Get())
        fProcess.Reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id));
    if (!fProcess.Get())
        PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
    fLookedFor = true;
}

bool PWinExternalProcessImp::IsRunning()
{
    LookForProcess();
    if (!fProcess.Get())
        return false;
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(fProcess.Get(), &exitCode))
        return false;
    if (exitCode == STILL_ACTIVE)
        return true;
    fReturnValue = static_cast<int32_t>(exitCode);
    return false;
}

int32_t PWinExternalProcessImp::GetReturnValue()
{
    return fReturnValue;
}

DWORD PWinExternalProcessImp::GetPriorityClassOf(GExternalProcess::Priority inPriority)
{
    switch (inPriority) {
    case GExternalProcess::cRealTime: return REALTIME_PRIORITY_CLASS;
    case GExternalProcess::cHigh: return HIGH_PRIORITY_CLASS;
    case GExternalProcess::cAboveNormal: return ABOVE_NORMAL_PRIORITY_CLASS;
    case GExternalProcess::cBelowNormal: return BELOW_NORMAL_PRIORITY_CLASS;
    case GExternalProcess::cIdle: return IDLE_PRIORITY_CLASS;
    default: return NORMAL_PRIORITY_CLASS;
    }
}

bool PWinExternalProcessImp::SetPriority(GExternalProcess::Priority inPriority)
{
    LookForProcess();
    if (!fProcess.Get())
        return false;
    return SetPriorityClass(fProcess.Get(), GetPriorityClassOf(inPriority)) != FALSE;
}

bool PWinExternalProcessImp::TerminateProcess()
{
    if (fProcessID == 0)
        return false;
    const PWinHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(fProcessID)));
    if (!process.Get()) {
        PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
        return false;
    }
    return ::TerminateProcess(process.Get(), 0) != FALSE;
}

void PWinExternalProcessImp::CloseHandles()
{
    fThread.Close();
    fProcess.Close();
}

void PWinExternalProcessImp::DetachProcess()
{
    CloseHandles();
}

int32_t PWinExternalProcessImp::GetProcessID()
{
    return fProcessID;
}

GTable<int32_t> PWinExternalProcessImp::GetChildProcessIDs()
{
    GProcessInfo* processInfo = GProcessInfo::GetInstance();
    if (!processInfo)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the platform has not started
    return processInfo->GetChildProcessIDs(fProcessID);
}
