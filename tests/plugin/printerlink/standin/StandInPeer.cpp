#include "tests/plugin/printerlink/standin/StandInPeer.h"

#include <fstream>
#include <sstream>

#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace StandInSupport {

std::string HostFile(const std::string& inName)
{
    return GTestSupport::PrivateRootFolder() + "/" + inName;
}

std::string NativeOf(const std::string& inHostPath)
{
    // Needs an absolute path: "/tmp/a/log" becomes "Z:\tmp\a\log".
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
    const pid_t child = StartStandIn(inArguments, inOutput);
    if (child)
        fPeers.push_back(child);
    return child;
}

int StandInPeers::StartListening(const std::vector<std::string>& inArguments, const std::string& inOutput)
{
    const int peer = Start(inArguments, inOutput);
    // A peer that ended is reaped through GTestSupport, whose WaitChild
    // still gives its exit code.
    const bool listening = WaitUntilListening(peer);
    // A peer that did not come to listen stays in fPeers, so EndAll still ends it although the
    // caller only gets 0.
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
