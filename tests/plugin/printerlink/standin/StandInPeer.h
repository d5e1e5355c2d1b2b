// The printer-processor stand-in (tools/printerprocessor) as a peer of a
// test: its own program, started with the given arguments and its output in
// a file of the test's private root, and killed, where still running, when
// the test's peers end. They are started and waited for through
// StandInProcess.h, whose source is compiled with this file's.
#pragma once

#include <string>
#include <vector>

namespace StandInSupport {

// A file of the test's private root, as a Linux path.
std::string HostFile(const std::string& inName);
// A file of the private root as the stand-in names it: drive Z: is the
// host's root, with backslashes.
std::string NativeOf(const std::string& inHostPath);
// The file's bytes; empty when it cannot be read.
std::string ReadHost(const std::string& inHostPath);

class StandInPeers {
public:
    StandInPeers() = default;
    StandInPeers(const StandInPeers&) = delete;
    StandInPeers& operator=(const StandInPeers&) = delete;
    // Kills the peers still running and reaps them all.
    ~StandInPeers() { EndAll(); }

    // Starts a stand-in, its output going to the host file; its process id, or 0.
    int Start(const std::vector<std::string>& inArguments, const std::string& inOutput);
    // Starts one and waits, with a deadline and while it runs, until it
    // listens for jobs; its process id, or 0 when it did not come to listen.
    int StartListening(const std::vector<std::string>& inArguments, const std::string& inOutput);
    // The arguments of a stand-in with the Relvox that writes the jobs it
    // takes to the log file (a host file) and ends after that many jobs.
    static std::vector<std::string> RelvoxArguments(const std::string& inRelvox, const std::string& inLog,
                                                    int inJobs);
    void EndAll();

private:
    std::vector<int> fPeers;
};

}  // namespace StandInSupport
