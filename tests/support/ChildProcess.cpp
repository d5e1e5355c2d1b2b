#include "tests/support/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>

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
    outExitCode = found->second(arguments);
    return true;
}

pid_t StartChild(const std::string& inName, const std::vector<std::string>& inArguments)
{
    const std::string program = SelfPath();
    std::vector<std::string> words{program, "--child=" + inName};
    words.insert(words.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the child process");
    return child;
}

int WaitChild(pid_t inChild)
{
    int status = 0;
    while (waitpid(inChild, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int RunChild(const std::string& inName, const std::vector<std::string>& inArguments)
{
    return WaitChild(StartChild(inName, inArguments));
}

}  // namespace GTestSupport
