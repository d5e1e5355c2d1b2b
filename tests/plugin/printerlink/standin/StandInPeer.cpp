#include "tests/plugin/printerlink/standin/StandInPeer.h"

#include <fcntl.h>
#include <spawn.h>

#include <fstream>
#include <sstream>

#include "plugin/printerlink/GPPIPCManager.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

extern char** environ;

namespace StandInSupport {

std::string HostFile(const std::string& inName)
{
    return GTestSupport::PrivateRootFolder() + "/" + inName;
}

std::string NativeOf(const std::string& inHostPath)
{
    std::string native = "Z:" + inHostPath;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return native;
}

std::string ReadHost(const std::string& inHostPath)
{
    std::ifstream in(inHostPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int StandInPeers::Start(const std::vector<std::string>& inArguments, const std::string& inOutput)
{
    std::vector<std::string> arguments = {G_PRINTER_PROCESSOR_PATH};
    arguments.insert(arguments.end(), inArguments.begin(), inArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, inOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);  // its errors too
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return 0;
    fPeers.push_back(child);
    return child;
}

int StandInPeers::StartListening(const std::vector<std::string>& inArguments, const std::string& inOutput)
{
    const int peer = Start(inArguments, inOutput);
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    const bool listening = peer && manager && PrinterLinkTestSupport::WaitFor([&] {
        return manager->GetListeningState(peer) == GPPIPCManager::cListening;
    }, peer);
    return listening ? peer : 0;
}

std::vector<std::string> StandInPeers::RelvoxArguments(const std::string& inRelvox, const std::string& inLog,
                                                       int inJobs)
{
    return {"--relvox", inRelvox, "--log", NativeOf(inLog), "--jobs", std::to_string(inJobs)};
}

void StandInPeers::EndAll()
{
    for (int peer : fPeers)
        GTestSupport::KillChild(peer);
    fPeers.clear();
}

}  // namespace StandInSupport
