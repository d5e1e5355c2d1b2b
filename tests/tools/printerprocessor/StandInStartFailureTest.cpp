// The stand-in whose framework cannot start tells why and ends with a
// failure code. It runs as its own program under an address-space limit
// (RLIMIT_AS), lowered step by step from what a running stand-in takes
// until its layer no longer starts: at every step the program ends by
// itself, running or telling its failure, never ended by a signal.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/CheckingBuild.h"
#include "tests/support/ChildProcess.h"

namespace StandInStartFailureTests {

namespace {

const uint64_t cMiB = 1024 * 1024;

std::string Read(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The address space a running stand-in takes, from its VmPeak; 0 when it
// could not be had.
uint64_t RunningAddressSpace(const std::string& inOutput)
{
    const pid_t peer = StandInSupport::StartStandIn(
        {"--no-register", "--run-for", std::to_string(GTestSupport::cChildDeadline.count())}, inOutput);
    if (peer == 0)
        return 0;
    const GTestSupport::ChildScope scope({peer});
    if (!PrinterLinkTestSupport::WaitFor([&] { return Read(inOutput).find(" running") != std::string::npos; }, peer))
        return 0;
    std::ifstream status("/proc/" + std::to_string(peer) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 7, "VmPeak:") == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Starts the stand-in with its address space limited to inBytes, its output
// and errors going to the file; its exit code (128 + signal when killed).
int RunLimited(uint64_t inBytes, const std::string& inOutput)
{
    const pid_t child = GTestSupport::StartLimitedProgram(G_PRINTER_PROCESSOR_PATH,
                                                          {"--no-register", "--run-for", "0"}, inOutput, inBytes);
    return child > 0 ? GTestSupport::WaitChild(child) : -1;
}

TEST(StandInStartFailure, AFrameworkWithoutMemoryIsToldAndEndsWithAFailureCode)
{
    if (GTestSupport::cAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
    const std::string output = StandInSupport::HostFile("limited.out");
    const uint64_t running = RunningAddressSpace(output);
    ASSERT_LT(0u, running) << Read(output);
    bool told = false;
    for (uint64_t limit = running / cMiB * cMiB; !told && limit > 8 * cMiB; limit -= 2 * cMiB) {
        SCOPED_TRACE(std::to_string(limit / cMiB) + " MiB");
        const int code = RunLimited(limit, output);
        const std::string shown = Read(output);
        ASSERT_TRUE(code == 0 || code == 1) << "exit code " << code << ":\n" << shown;
        EXPECT_EQ(std::string::npos, shown.find("terminate called")) << shown;
        if (code == 0) {
            EXPECT_NE(std::string::npos, shown.find(" running")) << shown;
            continue;
        }
        // The layer's start or the run failed for want of memory: told by
        // its number and the framework's message.
        EXPECT_NE(std::string::npos, shown.find("error 2451: Out of memory\r\n")) << shown;
        told = shown.find("Printer processor could not run: ") != std::string::npos;
    }
    EXPECT_TRUE(told) << "no limit kept the layer from starting";
}

}  // namespace

}  // namespace StandInStartFailureTests
