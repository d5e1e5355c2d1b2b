#include "ProcFs.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "FolderListing.h"
#include "TextLines.h"

namespace Win32Shim {
namespace ProcFs {

// File-local: the layer's sources are compiled together.
namespace ProcFsLocal {

const unsigned long cKernelThreadFlag = 0x00200000;  // PF_KTHREAD

std::string ReadWholeFile(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    if (!file)
        return std::string();
    // A process that ends while its file is read makes the read fail (ESRCH),
    // which the stream library reports by throwing: the process is gone.
    try {
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::string();
    }
}

// The fields after the command name, which is in parentheses and may itself
// hold blanks and parentheses: the last ')' ends it. Reads in place and
// allocates nothing: the kernel-object registry checks its holders this way
// while an object is released in a destructor.
bool ParseStat(const char* inText, size_t inLength, ProcessStat& outStat)
{
    const char* nameEnd = nullptr;
    for (size_t i = inLength; i > 0; --i) {
        if (inText[i - 1] == ')') {
            nameEnd = inText + i - 1;
            break;
        }
    }
    if (!nameEnd)
        return false;
    // The start of each field after the name; words[0] is field 3 of proc(5).
    const char* words[50] = {};
    size_t count = 0;
    const char* end = inText + inLength;
    for (const char* at = nameEnd + 1; at < end && count < 50;) {
        while (at < end && (*at == ' ' || *at == '\n'))
            ++at;
        if (at == end)
            break;
        words[count++] = at;
        while (at < end && *at != ' ' && *at != '\n')
            ++at;
    }
    if (count < 20)
        return false;
    outStat.State = *words[0];
    outStat.ParentId = static_cast<pid_t>(std::strtol(words[1], nullptr, 10));
    outStat.Flags = std::strtoul(words[6], nullptr, 10);
    outStat.Nice = std::strtol(words[16], nullptr, 10);
    outStat.ThreadCount = std::strtol(words[17], nullptr, 10);
    outStat.StartTime = std::strtoull(words[19], nullptr, 10);
    outStat.ExitStatus = count >= 50 ? static_cast<int>(std::strtol(words[49], nullptr, 10)) : -1;
    return true;
}

// Reads a stat file (a few hundred bytes) into a buffer on the stack.
bool ReadStatFile(const char* inPath, ProcessStat& outStat)
{
    const int descriptor = open(inPath, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char text[4096];
    size_t length = 0;
    for (;;) {
        const ssize_t got = read(descriptor, text + length, sizeof text - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
        if (length == sizeof text - 1)
            break;
    }
    close(descriptor);
    text[length] = '\0';  // strtol stops at the end of the last field
    return ParseStat(text, length, outStat);
}

std::vector<pid_t> NumericEntries(const std::string& inFolder)
{
    std::vector<pid_t> result;
    FolderListing folder(inFolder.c_str());
    if (!folder)
        return result;
    while (dirent* entry = folder.Next()) {
        char* end = nullptr;
        const long value = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == 0 && value > 0)
            result.push_back(static_cast<pid_t>(value));
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::string Leaf(const std::string& inPath)
{
    const size_t slash = inPath.rfind('/');
    return slash == std::string::npos ? inPath : inPath.substr(slash + 1);
}

}  // namespace ProcFsLocal

bool ReadStat(pid_t inPid, ProcessStat& outStat)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(inPid));
    return ProcFsLocal::ReadStatFile(path, outStat);
}

bool ReadThreadStat(pid_t inPid, pid_t inThread, ProcessStat& outStat)
{
    char path[80];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(inPid), static_cast<int>(inThread));
    return ProcFsLocal::ReadStatFile(path, outStat);
}

bool IsEnded(const ProcessStat& inStat)
{
    return inStat.State == 'Z' || inStat.State == 'X' || inStat.State == 'x';
}

bool IsKernelThread(const ProcessStat& inStat)
{
    return (inStat.Flags & ProcFsLocal::cKernelThreadFlag) != 0;
}

bool IsRunning(pid_t inPid, unsigned long long inStartTime)
{
    if (inPid <= 0)
        return false;
    ProcessStat stat;
    if (!ReadStat(inPid, stat)) {
        // /proc may hide other users' processes (hidepid): such a process
        // still answers a signal test, though its start time cannot be checked.
        return kill(inPid, 0) != 0 && errno == EPERM;
    }
    return !IsEnded(stat) && (inStartTime == 0 || stat.StartTime == inStartTime);
}

unsigned long long OwnStartTime()
{
    static const unsigned long long sStartTime = [] {
        ProcessStat stat;
        return ReadStat(getpid(), stat) ? stat.StartTime : 0ull;
    }();
    return sStartTime;
}

std::vector<pid_t> ListProcesses()
{
    return ProcFsLocal::NumericEntries("/proc");
}

std::vector<pid_t> ListThreads(pid_t inPid)
{
    return ProcFsLocal::NumericEntries("/proc/" + std::to_string(inPid) + "/task");
}

std::string ExecutablePath(pid_t inPid)
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink(("/proc/" + std::to_string(inPid) + "/exe").c_str(), buffer, PATH_MAX);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    // An executable replaced or removed while it runs is shown with this mark.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.erase(path.size() - deleted.size());
    return path;
}

std::string ExecutableLeaf(pid_t inPid)
{
    const std::string path = ExecutablePath(inPid);
    if (!path.empty())
        return ProcFsLocal::Leaf(path);
    const std::vector<std::string> arguments = Arguments(inPid);
    return arguments.empty() ? std::string() : ProcFsLocal::Leaf(arguments.front());
}

bool ProcessUser(pid_t inPid, uid_t& outUser)
{
    // Read in place: a stream's line reading takes a failed allocation for
    // the end of the text, which would make a caller without memory see
    // another user's process.
    const std::string status = ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/status");
    const std::string key = "\nUid:";
    const size_t start = status.find(key);
    if (start == std::string::npos)
        return false;
    const char* at = status.data() + start + key.size();
    const char* const end = status.data() + status.size();
    unsigned long ids[2] = {};  // the real and the effective user
    for (unsigned long& id : ids) {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        const std::from_chars_result read = std::from_chars(at, end, id);
        if (read.ec != std::errc())
            return false;
        at = read.ptr;
    }
    outUser = static_cast<uid_t>(ids[1]);
    return true;
}

bool OwnUmask(mode_t& outMask)
{
    const std::string status = ProcFsLocal::ReadWholeFile("/proc/self/status");
    const std::string key = "\nUmask:";
    size_t start = status.find(key);
    if (start == std::string::npos)
        return false;
    start = status.find_first_not_of(" \t", start + key.size());
    if (start == std::string::npos)
        return false;
    unsigned mask = 0;
    const char* end = status.data() + status.size();
    if (std::from_chars(status.data() + start, end, mask, 8).ec != std::errc())
        return false;
    outMask = static_cast<mode_t>(mask);
    return true;
}

bool InitialEnvironmentValue(pid_t inPid, const std::string& inName, std::string& outValue)
{
    const std::string environment = ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/environ");
    const std::string prefix = inName + "=";
    for (const std::string& variable : SplitAt(environment, '\0'))
        if (variable.compare(0, prefix.size(), prefix) == 0) {
            outValue = variable.substr(prefix.size());
            return true;
        }
    return false;
}

std::vector<std::string> Arguments(pid_t inPid)
{
    return SplitAt(ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/cmdline"), '\0');
}

}  // namespace ProcFs
}  // namespace Win32Shim
