#include "ProcFs.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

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
// hold blanks and parentheses: the last ')' ends it.
bool ParseStat(const std::string& inText, ProcessStat& outStat)
{
    const size_t nameEnd = inText.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(inText.substr(nameEnd + 1));
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    // words[0] is field 3 of proc(5).
    if (words.size() < 20)
        return false;
    outStat.State = words[0].empty() ? 0 : words[0][0];
    outStat.ParentId = static_cast<pid_t>(std::strtol(words[1].c_str(), nullptr, 10));
    outStat.Flags = std::strtoul(words[6].c_str(), nullptr, 10);
    outStat.Nice = std::strtol(words[16].c_str(), nullptr, 10);
    outStat.ThreadCount = std::strtol(words[17].c_str(), nullptr, 10);
    outStat.StartTime = std::strtoull(words[19].c_str(), nullptr, 10);
    outStat.ExitStatus = words.size() >= 50 ? static_cast<int>(std::strtol(words[49].c_str(), nullptr, 10)) : -1;
    return true;
}

std::vector<pid_t> NumericEntries(const std::string& inFolder)
{
    std::vector<pid_t> result;
    DIR* folder = opendir(inFolder.c_str());
    if (!folder)
        return result;
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long value = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == 0 && value > 0)
            result.push_back(static_cast<pid_t>(value));
    }
    closedir(folder);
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
    return ProcFsLocal::ParseStat(ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/stat"),
                                  outStat);
}

bool ReadThreadStat(pid_t inPid, pid_t inThread, ProcessStat& outStat)
{
    return ProcFsLocal::ParseStat(ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/task/" +
                                                             std::to_string(inThread) + "/stat"),
                                  outStat);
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
    std::istringstream status(ProcFsLocal::ReadWholeFile("/proc/" + std::to_string(inPid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 4, "Uid:") != 0)
            continue;
        std::istringstream ids(line.substr(4));
        unsigned long real = 0, effective = 0;
        if (!(ids >> real >> effective))
            return false;
        outUser = static_cast<uid_t>(effective);
        return true;
    }
    return false;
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
