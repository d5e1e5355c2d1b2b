#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tests/support/Sweeps.h"
#include "tests/support/TestRoot.h"

extern char** environ;

namespace GTestSupport {

namespace {

std::map<std::string, ChildMain>& Children()
{
    static std::map<std::string, ChildMain> children;
    return children;
}

std::string SelfPath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find the test program");
    return std::string(buffer, static_cast<size_t>(length));
}

// Exit codes of children already reaped by HasChildEnded.
std::map<pid_t, int>& EndedChildren()
{
    static std::map<pid_t, int> ended;
    return ended;
}

// The words as the null-ended array of pointers exec and spawn take; the
// words must outlive it.
std::vector<char*> NullEnded(std::vector<std::string>& inWords)
{
    std::vector<char*> pointers;
    for (std::string& word : inWords)
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeOf(int inStatus)
{
    if (WIFEXITED(inStatus))
        return WEXITSTATUS(inStatus);
    if (WIFSIGNALED(inStatus))
        return 128 + WTERMSIG(inStatus);
    return -1;
}

}  // namespace

ChildRegistration::ChildRegistration(const char* inName, ChildMain inMain)
{
    Children()[inName] = inMain;
}

bool RunChildMode(int argc, char** argv, int& outExitCode)
{
    const char* prefix = "--child=";
    if (argc < 2 || std::strncmp(argv[1], prefix, std::strlen(prefix)) != 0)
        return false;
    const std::string name = argv[1] + std::strlen(prefix);
    auto found = Children().find(name);
    if (found == Children().end()) {
        outExitCode = 127;
        return true;
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    AdoptParentsRoot();
    // An exception out of the child unwinds it, so that what it started
    // (held in scopes) ends with it.
    try {
        outExitCode = found->second(arguments);
    } catch (const std::exception& inError) {
        std::fprintf(stderr, "The child %s ended on an exception: %s\n", name.c_str(), inError.what());
        outExitCode = cChildThrew;
    } catch (...) {
        std::fprintf(stderr, "The child %s ended on an exception\n", name.c_str());
        outExitCode = cChildThrew;
    }
    return true;
}

ChildTestArguments::ChildTestArguments(std::vector<std::string>::const_iterator inBegin,
                                       std::vector<std::string>::const_iterator inEnd)
    : fWords{"test", "--gtest_output="}
{
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        unsetenv(name);
    fWords.insert(fWords.end(), inBegin, inEnd);
    for (std::string& word : fWords)
        fValues.push_back(&word[0]);
    fValues.push_back(nullptr);
}

void HoldUntilEnded()
{
    const pid_t parent = getppid();
    WaitFor([parent] { return getppid() != parent; });
    _exit(0);
}

pid_t StartChild(const std::string& inName, const std::vector<std::string>& inArguments)
{
    return StartChildOf(SelfPath(), inName, inArguments);
}

pid_t StartChildOf(const std::string& inProgram, const std::string& inName, const std::vector<std::string>& inArguments)
{
    const std::string& program = inProgram;
    std::vector<std::string> words{program, "--child=" + inName};
    words.insert(words.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv = NullEnded(words);
    pid_t child = 0;
    if (const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ))
        throw std::runtime_error("cannot start the child process " + program + ": " + std::strerror(error));
    EndedChildren().erase(child);  // a reused process id: forget the old child
    return child;
}

std::string ProgramForThisUser(const std::string& inProgram)
{
    if (access(inProgram.c_str(), X_OK) == 0)
        return inProgram;
    const std::filesystem::path beside =
        std::filesystem::path(SelfPath()).parent_path() / std::filesystem::path(inProgram).filename();
    return access(beside.c_str(), X_OK) == 0 ? beside.string() : inProgram;
}

pid_t StartProgram(const std::string& inProgram, const std::vector<std::string>& inArguments,
                   const std::string& inOutput)
{
    std::vector<std::string> words{inProgram};
    words.insert(words.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv = NullEnded(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, inOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);  // its errors too
    pid_t child = 0;
    const int failed = posix_spawn(&child, inProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return 0;
    EndedChildren().erase(child);  // a reused process id: forget the old child
    return child;
}

namespace {

// fontconfig reads the machine's font caches; where one cannot be mapped (the
// address space is used up) it scans that font folder again and, running out
// there too, writes the cache of what it found, nothing, over the machine's
// own, which a test run as root may write: every later program on the
// machine then finds the fonts of that folder gone. So a limited program gets
// a fontconfig file of its own that reads the machine's configuration and
// caches but writes its caches into a folder of its own, made anew for each
// program, below one folder of the test program's in its root that goes when
// it ends.
class PrivateFontCaches {
public:
    ~PrivateFontCaches()
    {
        if (!fFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fFolder, ignored);
        }
    }

    // The fontconfig file of a new program; empty when it cannot be made.
    std::string MakeConfig()
    {
        if (fFolder.empty()) {
            try {
                fFolder = FreshFolderInRoot("limited-fonts");
            } catch (const std::system_error&) {
                return std::string();
            }
        }
        const std::string folder = fFolder + "/" + std::to_string(++fCount);
        if (mkdir(folder.c_str(), 0700) != 0)
            return std::string();
        const char* machines = std::getenv("FONTCONFIG_FILE");
        const std::string file = folder + "/fonts.conf";
        std::ofstream config(file);
        config << "<?xml version=\"1.0\"?>\n"
               << "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               << "<fontconfig>\n"
               << "  <cachedir>" << folder << "/cache</cachedir>\n"
               << "  <include>" << (machines != nullptr && *machines ? machines : "/etc/fonts/fonts.conf")
               << "</include>\n"
               << "</fontconfig>\n";
        config.close();
        return config ? file : std::string();
    }

private:
    std::string fFolder;
    int fCount = 0;
};

}  // namespace

pid_t StartLimitedProgram(const std::string& inProgram, const std::vector<std::string>& inArguments,
                          const std::string& inOutput, uint64_t inAddressSpace)
{
    std::vector<std::string> words{inProgram};
    words.insert(words.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv = NullEnded(words);
    // The environment, with the program's own fontconfig file in place of
    // the one it would read.
    static PrivateFontCaches sFontCaches;
    const std::string fontConfig = sFontCaches.MakeConfig();
    if (fontConfig.empty())
        return 0;
    std::vector<std::string> variables{"FONTCONFIG_FILE=" + fontConfig};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "FONTCONFIG_FILE=", 16) != 0)
            variables.push_back(*variable);
    std::vector<char*> envp = NullEnded(variables);
    // The limit is set between fork and exec, where only calls that are
    // safe after a fork of a program with threads run.
    const rlimit limit = {inAddressSpace, inAddressSpace};
    const pid_t child = fork();
    if (child == 0) {
        const int output = open(inOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0 || setrlimit(RLIMIT_AS, &limit) != 0 ||
            personality(static_cast<unsigned long>(personality(0xffffffff)) | ADDR_NO_RANDOMIZE) < 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (child < 0)
        return 0;
    EndedChildren().erase(child);
    return child;
}

void KillChild(pid_t inChild)
{
    if (HasChildEnded(inChild))
        return;
    kill(inChild, SIGKILL);
    int status = 0;
    while (waitpid(inChild, &status, 0) < 0 && errno == EINTR) {
    }
    EndedChildren()[inChild] = ExitCodeOf(status);
}

bool HasChildEnded(pid_t inChild, int* outExitCode)
{
    // No child (a start that failed gives 0): waitpid and kill would take
    // 0 or -1 for the whole process group, or every process.
    if (inChild <= 0) {
        if (outExitCode)
            *outExitCode = -1;
        return true;
    }
    auto known = EndedChildren().find(inChild);
    if (known == EndedChildren().end()) {
        int status = 0;
        pid_t result = 0;
        do {
            result = waitpid(inChild, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0)
            return false;
        known = EndedChildren().emplace(inChild, result < 0 ? -1 : ExitCodeOf(status)).first;
    }
    if (outExitCode)
        *outExitCode = known->second;
    return true;
}

std::string ExitOf(pid_t inChild)
{
    int code = 0;
    return HasChildEnded(inChild, &code) ? std::to_string(code) : std::string("running");
}

std::vector<int> WaitChildren(const std::vector<pid_t>& inChildren, std::chrono::milliseconds inDeadline)
{
    const Deadline deadline(inDeadline);
    std::vector<int> codes(inChildren.size(), cChildTimedOut);
    std::vector<bool> ended(inChildren.size(), false);
    size_t left = inChildren.size();
    bool failed = false;
    while (left > 0 && !failed && !deadline.Passed()) {
        for (size_t i = 0; i < inChildren.size(); ++i) {
            if (!ended[i] && HasChildEnded(inChildren[i], &codes[i])) {
                ended[i] = true;
                --left;
                failed = failed || codes[i] != 0;
            }
        }
        if (left > 0 && !failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < inChildren.size(); ++i) {
        if (!ended[i]) {
            KillChild(inChildren[i]);
            if (failed)
                HasChildEnded(inChildren[i], &codes[i]);
        }
    }
    return codes;
}

bool WaitFor(const std::function<bool()>& inCondition, pid_t inWhileRuns, std::chrono::milliseconds inDeadline)
{
    const Deadline deadline(inDeadline);
    for (;;) {
        if (inCondition())
            return true;
        if (deadline.Passed())
            return false;
        if (inWhileRuns > 0 && HasChildEnded(inWhileRuns))
            return inCondition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int WaitChild(pid_t inChild, std::chrono::milliseconds inDeadline)
{
    return WaitChildren({inChild}, inDeadline).front();
}

int RunChild(const std::string& inName, const std::vector<std::string>& inArguments,
             std::chrono::milliseconds inDeadline)
{
    return WaitChild(StartChild(inName, inArguments), inDeadline);
}

std::string SweepChildren(const std::string& inName, uint64_t inAtLeast, uint64_t (*inNext)(uint64_t))
{
    uint64_t number = 1;
    for (; number < 1000; number = inNext ? inNext(number) : number + 1) {
        const int exitCode = RunChild(inName, {std::to_string(number)});
        if (exitCode == 1)
            break;
        if (exitCode != 0)
            return inName + " " + std::to_string(number) + " ended with " + std::to_string(exitCode);
    }
    if (number <= inAtLeast)
        return inName + ": only " + std::to_string(number - 1) + " faults";
    return std::string();
}

std::string SampleChildren(const std::string& inName, uint64_t inAtLeast, uint64_t inLast)
{
    if (WholeSweeps())
        return SweepChildren(inName, inAtLeast);
    uint64_t held = 0, past = 0;  // the last fault that held, the first number past them
    const auto run = [&](uint64_t inNumber) {
        const int exitCode = RunChild(inName, {std::to_string(inNumber)});
        if (exitCode == 0)
            held = std::max(held, inNumber);
        else if (exitCode == 1)
            past = inNumber;
        else
            return inName + " " + std::to_string(inNumber) + " ended with " + std::to_string(exitCode);
        return std::string();
    };
    for (uint64_t number = 1; past == 0 && number < 1000; number = number < 8 ? number + 1 : number * 2) {
        const std::string wrong = run(number);
        if (!wrong.empty())
            return wrong;
    }
    while (past > held + 1) {
        const std::string wrong = run(held + (past - held) / 2);
        if (!wrong.empty())
            return wrong;
    }
    // The ones before the last, above those the first steps ran.
    const uint64_t last = held;
    for (uint64_t number = last - std::min(last, inLast - 1); number < last; ++number) {
        if (number <= 8)
            continue;
        const std::string wrong = run(number);
        if (!wrong.empty())
            return wrong;
    }
    if (held < inAtLeast)
        return inName + ": only " + std::to_string(held) + " faults";
    return std::string();
}

// Keeps the exclusive lock (flock) of the file of the first argument, as
// another program of the user that holds it: makes the file of the second
// once it holds it, and ends once the file of the third exists, at the
// children's deadline at the latest. 10: not taken, 11: the deadline passed.
G_TEST_CHILD(KeepsAFileLock)
{
    const int lock = open(inArguments.at(0).c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return 10;
    std::ofstream(inArguments.at(1)) << "held";
    return WaitFor([&] { return std::filesystem::exists(inArguments.at(2)); }) ? 0 : 11;
}

// Holds the file of the first argument as a program of an earlier version of
// the layer held a named object in its store of objects: a read lock (one of
// the open file's own) on its first byte. Makes the file of the second once
// it holds it, and keeps it until it is ended. 10: not taken.
G_TEST_CHILD(HoldsAnEarlierVersionsObject)
{
    const int file = open(inArguments.at(0).c_str(), O_RDONLY | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (file < 0 || fcntl(file, F_OFD_SETLK, &range) != 0)
        return 10;
    std::ofstream(inArguments.at(1)) << "held";
    HoldUntilEnded();
}

}  // namespace GTestSupport
