// Terminal Services sessions: the session list in the layer's root, the
// process list with sessions and owners, and the session of a process.
#include "Sessions.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "Accounts.h"
#include "KernelObjects.h"
#include "ProcFs.h"
#include "SettingNumbers.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSessions.h"
#include "shim/winerror.h"
#include "shim/winmem.h"
#include "shim/wtsapi.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace SessionsLocal {

std::string SessionFile()
{
    return GetSettings().RootFolder + "/kernel/sessions";
}

// The most a session list holds: a machine has some hundred sessions at most.
const off_t cMaxListBytes = 64 * 1024;

// What became of the session list of the root.
enum class ListFound { Missing, Read, Refused };

// Tells, once in the process, why the session list was not read: the
// machine's sessions are then its services' and the caller's own, as
// without a list, so that nothing another user puts in the kernel folder
// (which every user writes) decides them.
void TellRefused(const std::string& inPath, const char* inWhy)
{
    static std::atomic<bool> sTold{false};
    if (sTold.exchange(true))
        return;
    const std::string text = "win32shim: " + inPath + " is not read as the list of this computer's sessions: " +
                             inWhy + ". The sessions are taken to be the services' and this user's own. Only root " +
                             "or the owner of the layer's root writes that list; an administrator removes what is " +
                             "there.\n";
    const ssize_t written = write(2, text.data(), text.size());
    (void)written;
}

// The refusal of a list found (told), as ListFound.
ListFound Refuse(const std::string& inPath, const char* inWhy)
{
    TellRefused(inPath, inWhy);
    return ListFound::Refused;
}

// One line per session: id, state, name, separated by tabs.
void ParseSessionList(const std::string& inText, std::vector<SessionEntry>& outSessions)
{
    std::istringstream lines(inText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, state, name;
        if (!std::getline(fields, id, '\t') || !std::getline(fields, state, '\t'))
            continue;
        std::getline(fields, name);
        outSessions.push_back({static_cast<DWORD>(std::strtoul(id.c_str(), nullptr, 10)), name,
                               static_cast<int>(std::strtol(state.c_str(), nullptr, 10))});
    }
}

// Reads the session list that root or the root's owner wrote (SetSessionList)
// in the kernel folder, which every user of the root may write: the folder
// reached without following a link, the list opened without following a
// link and without waiting (a pipe there would keep the reader forever),
// and read only when it is a regular file of one name, of root or of the
// root's owner, and no longer than a list is; in a root at the user's
// default place, only where that root is the user's own (another user may
// have made it first). Any other is refused, and told once.
ListFound ReadSessionFile(std::vector<SessionEntry>& outSessions)
{
    const std::string path = SessionFile();
    std::string root = GetSettings().RootFolder;
    if (SharedFolders::ReachRoot(root) != ERROR_SUCCESS)
        return Refuse(path, "the folder it is in lies in the user's default root, which is not the user's own");
    const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return ListFound::Missing;
    struct stat rootStatus {};
    const bool rootKnown = fstat(top, &rootStatus) == 0;
    const int kernel = openat(top, "kernel", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int kernelError = errno;
    close(top);
    if (kernel < 0) {
        if (kernelError == ENOENT)
            return ListFound::Missing;
        return Refuse(path, kernelError == ELOOP || kernelError == ENOTDIR
                                ? "the folder it is in is a link or no folder"
                                : "the folder it is in cannot be opened");
    }
    const int file = openat(kernel, "sessions", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    close(kernel);
    if (file < 0) {
        if (openError == ENOENT)
            return ListFound::Missing;
        return Refuse(path, openError == ELOOP ? "it is a link" : openError == ENXIO ? "it is not a file"
                                                                                       : "it cannot be opened");
    }
    struct stat status {};
    const char* why = nullptr;
    if (fstat(file, &status) != 0 || !rootKnown)
        why = "it cannot be looked at";
    else if (!S_ISREG(status.st_mode))
        why = "it is not a file (a pipe, a device or a folder)";
    else if (status.st_uid != 0 && status.st_uid != rootStatus.st_uid)
        why = "another user than root and the owner of the layer's root made it";
    else if (status.st_nlink != 1)
        why = "it is another name of a file elsewhere";
    else if (status.st_size > cMaxListBytes)
        why = "it is longer than a list of sessions is";
    std::string text;
    if (!why) {
        text.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = read(file, &text[done], text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        text.resize(done);
    }
    close(file);
    if (why)
        return Refuse(path, why);
    ParseSessionList(text, outSessions);
    return ListFound::Read;
}

bool FindSession(DWORD inId, SessionEntry& outSession)
{
    for (const SessionEntry& session : GetSessionList()) {
        if (session.Id == inId) {
            outSession = session;
            return true;
        }
    }
    return false;
}

// A block of fixed records followed by their texts, freed with WTSFreeMemory.
class BlockBuilder {
public:
    explicit BlockBuilder(size_t inFixedSize) : fFixedSize(inFixedSize) {}

    // Reserves room for a text or identifier; returns its offset in the block.
    size_t Add(const void* inData, size_t inSize)
    {
        const size_t offset = fFixedSize + fTail.size();
        const BYTE* bytes = static_cast<const BYTE*>(inData);
        fTail.insert(fTail.end(), bytes, bytes + inSize);
        while (fTail.size() % sizeof(void*) != 0)
            fTail.push_back(0);
        return offset;
    }

    size_t AddText(const std::u16string& inText) { return Add(inText.c_str(), (inText.size() + 1) * sizeof(WCHAR)); }
    size_t AddText(const std::string& inText) { return Add(inText.c_str(), inText.size() + 1); }

    BYTE* Finish()
    {
        BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, fFixedSize + fTail.size() + 1));
        if (block && !fTail.empty())
            std::memcpy(block + fFixedSize, fTail.data(), fTail.size());
        return block;
    }

private:
    size_t fFixedSize;
    std::vector<BYTE> fTail;
};

template <class Char>
std::basic_string<Char> TextOf(const std::string& inUtf8);

template <>
std::u16string TextOf<WCHAR>(const std::string& inUtf8)
{
    return ToUtf16(inUtf8);
}

template <>
std::string TextOf<char>(const std::string& inUtf8)
{
    return inUtf8;
}

// The checks the WTSEnumerate functions make first: the server must be the
// current one, the reserved word 0, the version 1, and both outputs given.
// False with the last error set when a check fails.
bool CheckEnumerateArguments(HANDLE inServer, DWORD inReserved, DWORD inVersion, const void* inInfo,
                             const DWORD* inCount)
{
    if (inServer != WTS_CURRENT_SERVER_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (inReserved != 0 || inVersion != 1 || !inInfo || !inCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

template <class Info, class Char>
BOOL EnumerateSessions(HANDLE inServer, DWORD inReserved, DWORD inVersion, Info** outInfo, DWORD* outCount)
{
    if (!CheckEnumerateArguments(inServer, inReserved, inVersion, outInfo, outCount))
        return FALSE;
    const std::vector<SessionEntry> sessions = GetSessionList();
    BlockBuilder builder(sessions.size() * sizeof(Info));
    std::vector<size_t> names;
    for (const SessionEntry& session : sessions)
        names.push_back(builder.AddText(TextOf<Char>(session.WinStationName)));
    BYTE* block = builder.Finish();
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    Info* info = reinterpret_cast<Info*>(block);
    for (size_t i = 0; i < sessions.size(); ++i) {
        info[i].SessionId = sessions[i].Id;
        info[i].pWinStationName = reinterpret_cast<Char*>(block + names[i]);
        info[i].State = static_cast<WTS_CONNECTSTATE_CLASS>(sessions[i].State);
    }
    *outInfo = info;
    *outCount = static_cast<DWORD>(sessions.size());
    return TRUE;
}

template <class Info, class Char>
BOOL EnumerateProcesses(HANDLE inServer, DWORD inReserved, DWORD inVersion, Info** outInfo, DWORD* outCount)
{
    if (!CheckEnumerateArguments(inServer, inReserved, inVersion, outInfo, outCount))
        return FALSE;
    struct Entry {
        pid_t Pid;
        DWORD Session;
        size_t Name;
        size_t Sid;  // 0 when the owner is unknown
    };
    std::vector<Entry> entries;
    std::vector<pid_t> pids;
    for (pid_t pid : ProcFs::ListProcesses()) {
        ProcFs::ProcessStat stat;
        if (ProcFs::ReadStat(pid, stat) && !ProcFs::IsEnded(stat) && !ProcFs::IsKernelThread(stat))
            pids.push_back(pid);
    }
    BlockBuilder builder(pids.size() * sizeof(Info));
    for (pid_t pid : pids) {
        Entry entry{pid, Sessions::SessionOfProcess(pid), 0, 0};
        entry.Name = builder.AddText(TextOf<Char>(ProcFs::ExecutableLeaf(pid)));
        uid_t user;
        if (ProcFs::ProcessUser(pid, user)) {
            const Security::SidBytes sid = Accounts::UserSid(user);
            entry.Sid = builder.Add(sid.data(), sid.size());
        }
        entries.push_back(entry);
    }
    BYTE* block = builder.Finish();
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    Info* info = reinterpret_cast<Info*>(block);
    for (size_t i = 0; i < entries.size(); ++i) {
        info[i].SessionId = entries[i].Session;
        info[i].ProcessId = static_cast<DWORD>(entries[i].Pid);
        info[i].pProcessName = reinterpret_cast<Char*>(block + entries[i].Name);
        info[i].pUserSid = entries[i].Sid ? block + entries[i].Sid : nullptr;
    }
    *outInfo = info;
    *outCount = static_cast<DWORD>(entries.size());
    return TRUE;
}

template <class Char>
BOOL QuerySession(HANDLE inServer, DWORD inSessionId, WTS_INFO_CLASS inClass, Char** outBuffer, DWORD* outBytes)
{
    if (inServer != WTS_CURRENT_SERVER_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!outBuffer || !outBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Settings& settings = GetSettings();
    const DWORD id = inSessionId == WTS_CURRENT_SESSION ? settings.SessionId : inSessionId;
    // The caller's own session is known without the machine's list, but
    // for its state and its station's name, which the list may set.
    const bool own = id == settings.SessionId;
    SessionEntry session{id, "Console", WTSActive};
    const bool listed = (!own || inClass == WTSConnectState || inClass == WTSWinStationName) && FindSession(id, session);
    if (!listed && !own) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Whose session it is: the layer's user in the caller's own session.
    const std::string user = id == settings.SessionId ? settings.UserName : std::string();
    std::vector<BYTE> value;
    auto putText = [&](const std::string& inText) {
        const std::basic_string<Char> text = TextOf<Char>(inText);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
        value.assign(bytes, bytes + (text.size() + 1) * sizeof(Char));
    };
    auto putNumber = [&](const void* inNumber, size_t inSize) {
        const BYTE* bytes = static_cast<const BYTE*>(inNumber);
        value.assign(bytes, bytes + inSize);
    };
    switch (inClass) {
    case WTSSessionId: {
        const ULONG number = id;
        putNumber(&number, sizeof(number));
        break;
    }
    case WTSConnectState: {
        const INT state = session.State;
        putNumber(&state, sizeof(state));
        break;
    }
    case WTSClientProtocolType: {
        const USHORT console = 0;
        putNumber(&console, sizeof(console));
        break;
    }
    case WTSIsRemoteSession: {
        const BYTE remote = 0;
        putNumber(&remote, sizeof(remote));
        break;
    }
    case WTSUserName:
        putText(user);
        break;
    case WTSWinStationName:
        putText(session.WinStationName);
        break;
    case WTSDomainName:
        putText(user.empty() ? std::string() : settings.ComputerName);
        break;
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, value.size() + sizeof(Char)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(block, value.data(), value.size());
    *outBuffer = reinterpret_cast<Char*>(block);
    *outBytes = static_cast<DWORD>(value.size());
    return TRUE;
}

}  // namespace SessionsLocal

std::vector<SessionEntry> GetSessionList()
{
    std::vector<SessionEntry> sessions;
    if (SessionsLocal::ReadSessionFile(sessions) == SessionsLocal::ListFound::Read)
        return sessions;
    sessions.clear();
    sessions.push_back({0, "Services", WTSDisconnected});
    const DWORD own = GetSettings().SessionId;
    if (own != 0)
        sessions.push_back({own, "Console", WTSActive});
    return sessions;
}

void SetSessionList(const std::vector<SessionEntry>& inSessions)
{
    const std::string path = SessionsLocal::SessionFile();
    if (inSessions.empty()) {
        unlink(path.c_str());
        return;
    }
    char folder[PATH_MAX];
    struct stat rootStatus {}, kernelStatus {};
    DWORD error = ERROR_SUCCESS;
    const int kernel = SharedFolders::OpenKernelFolder(folder, rootStatus, kernelStatus, error);
    if (kernel < 0)
        return;
    // Written beside and renamed, so that readers see the old or the new
    // list; made anew, never through what another user put at its name.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (const SessionEntry& session : inSessions)
        text << session.Id << '\t' << session.State << '\t' << session.WinStationName << '\n';
    const std::string temporary = "sessions." + std::to_string(getpid());
    unlinkat(kernel, temporary.c_str(), 0);  // left by a killed writer of this process id
    const int file = openat(kernel, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        close(kernel);
        return;
    }
    const std::string bytes = text.str();
    // Every user of the machine reads it, whatever the umask.
    const bool written = fchmod(file, 0644) == 0 &&
                         write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(file);
    if (!written || renameat(kernel, temporary.c_str(), kernel, "sessions") != 0)
        unlinkat(kernel, temporary.c_str(), 0);
    close(kernel);
}

DWORD Sessions::SessionOfProcess(pid_t inPid)
{
    if (inPid == getpid())
        return GetSettings().SessionId;
    std::string value;
    if (ProcFs::InitialEnvironmentValue(inPid, "WIN32SHIM_SESSION", value) && !value.empty()) {
        // A value that is no session leaves the process in its user's own
        // (DefaultSettings), as the process itself takes it.
        DWORD session = 0;
        uid_t user = 0;
        if (ReadSettingNumber<DWORD>(value, 0, cLastSession, session))
            return session;
        if (ProcFs::ProcessUser(inPid, user))
            return UserSession(user);
    }
    const DWORD console = WTSGetActiveConsoleSessionId();
    return console == 0xFFFFFFFFu ? 0 : console;
}

}  // namespace Win32Shim

DWORD WINAPI WTSGetActiveConsoleSessionId()
{
    for (const Win32Shim::SessionEntry& session : Win32Shim::GetSessionList())
        if (session.State == WTSActive)
            return session.Id;
    return 0xFFFFFFFFu;
}

BOOL WINAPI WTSEnumerateSessionsW(HANDLE hServer, DWORD Reserved, DWORD Version, PWTS_SESSION_INFOW* ppSessionInfo,
                                  DWORD* pCount)
{
    return Win32Shim::SessionsLocal::EnumerateSessions<WTS_SESSION_INFOW, WCHAR>(hServer, Reserved, Version,
                                                                                ppSessionInfo, pCount);
}

BOOL WINAPI WTSEnumerateSessionsA(HANDLE hServer, DWORD Reserved, DWORD Version, PWTS_SESSION_INFOA* ppSessionInfo,
                                  DWORD* pCount)
{
    return Win32Shim::SessionsLocal::EnumerateSessions<WTS_SESSION_INFOA, char>(hServer, Reserved, Version,
                                                                               ppSessionInfo, pCount);
}

BOOL WINAPI WTSEnumerateProcessesW(HANDLE hServer, DWORD Reserved, DWORD Version, PWTS_PROCESS_INFOW* ppProcessInfo,
                                   DWORD* pCount)
{
    return Win32Shim::SessionsLocal::EnumerateProcesses<WTS_PROCESS_INFOW, WCHAR>(hServer, Reserved, Version,
                                                                                 ppProcessInfo, pCount);
}

BOOL WINAPI WTSEnumerateProcessesA(HANDLE hServer, DWORD Reserved, DWORD Version, PWTS_PROCESS_INFOA* ppProcessInfo,
                                   DWORD* pCount)
{
    return Win32Shim::SessionsLocal::EnumerateProcesses<WTS_PROCESS_INFOA, char>(hServer, Reserved, Version,
                                                                                ppProcessInfo, pCount);
}

BOOL WINAPI WTSQuerySessionInformationW(HANDLE hServer, DWORD SessionId, WTS_INFO_CLASS WTSInfoClass,
                                        LPWSTR* ppBuffer, DWORD* pBytesReturned)
{
    return Win32Shim::SessionsLocal::QuerySession<WCHAR>(hServer, SessionId, WTSInfoClass, ppBuffer, pBytesReturned);
}

BOOL WINAPI WTSQuerySessionInformationA(HANDLE hServer, DWORD SessionId, WTS_INFO_CLASS WTSInfoClass,
                                        LPSTR* ppBuffer, DWORD* pBytesReturned)
{
    return Win32Shim::SessionsLocal::QuerySession<char>(hServer, SessionId, WTSInfoClass, ppBuffer, pBytesReturned);
}

void WINAPI WTSFreeMemory(PVOID pMemory)
{
    LocalFree(pMemory);
}

BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId)
{
    Win32Shim::ProcFs::ProcessStat stat;
    if (!pSessionId || dwProcessId == 0 || dwProcessId > 0x7FFFFFFFu ||
        !Win32Shim::ProcFs::ReadStat(static_cast<pid_t>(dwProcessId), stat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pSessionId = Win32Shim::Sessions::SessionOfProcess(static_cast<pid_t>(dwProcessId));
    return TRUE;
}
