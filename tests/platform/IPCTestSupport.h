// Shared helpers of the tests of kernel-object names, sessions, named
// mutexes and shared memory: the framework for a suite or a child process,
// running a child as another Windows version, the raw view of a mapping, and
// the children that probe kernel objects from another process.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "core/GString.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace IPCTestSupport {

// The framework started for a whole suite.
class FrameworkSuite : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

// The framework started for the life of a child process.
class ChildFramework {
public:
    ChildFramework();
    ~ChildFramework();
};

// A Windows version as the layer's settings; set in a child before anything
// asks for the OS code (it is kept per process).
struct WindowsVersion {
    const char* fName;
    DWORD fMajor;
    DWORD fMinor;
    BYTE fProductType;  // 1 workstation, 2 domain controller, 3 server
    int32_t fOsCode;    // the code the framework sees
};

// The versions around the bounds of the session namespaces (3003 to 3007)
// and of the mutex namespace (3003 to 3008).
const std::vector<WindowsVersion>& Versions();
// Installs the version in this process's settings.
void RunAs(const WindowsVersion& inVersion);
// The name generator of suites parameterised by an index into Versions().
std::string VersionName(const testing::TestParamInfo<size_t>& inInfo);

// The id of the framework exception the call throws; 0 when none.
using GTestSupport::ThrownID;

// Keeps the texts reported to it (GErrorReporter::SetInstance).
class RecordingReporter : public GErrorReporter {
public:
    explicit RecordingReporter(std::vector<std::string>& outTexts) : fTexts(outTexts) {}
    void Report(const GString& inText) const override { fTexts.push_back(GTestSupport::AsciiOf(inText)); }

private:
    std::vector<std::string>& fTexts;
};

// The offset in a raw mapping of an offset in its payload: the mapping's size
// header comes first.
inline size_t RawOffset(int32_t inPayloadOffset)
{
    return static_cast<size_t>(inPayloadOffset) + 4;
}

// The id of the session this process runs in.
int32_t CurrentSessionID();
// The prefix the current session puts before the names of its shared objects.
std::string SessionObjectPath();
// The mapping name of message queue inNumber of process inOwner in the
// current session.
std::string QueueName(int32_t inOwner, int32_t inNumber);
// A message payload of inLength bytes 'x'.
GBuffer FilledPayload(int32_t inLength);

// A mapping opened through the Windows layer directly, to read and write its
// raw bytes (the size header included).
class RawMapping {
public:
    explicit RawMapping(const std::string& inName);
    // Creates a mapping of inBytes bytes (or opens the existing one).
    RawMapping(const std::string& inName, DWORD inBytes);
    ~RawMapping();

    RawMapping(const RawMapping&) = delete;
    RawMapping& operator=(const RawMapping&) = delete;

    bool IsOpen() const { return fView != nullptr; }
    unsigned char* Bytes() const { return fView; }
    int32_t ReadInt32(size_t inOffset) const;
    void WriteInt32(size_t inOffset, int32_t inValue);

private:
    HANDLE fMapping = nullptr;
    unsigned char* fView = nullptr;
};

// Probes a named mutex from another process: 0 when it exists and can be
// taken at once, 1 when another process holds it, 2 when no process holds a
// mutex of that name.
enum { cMutexFree = 0, cMutexHeld = 1, cMutexAbsent = 2 };
int ProbeMutex(const std::string& inName);
// Whether another process can open the mapping (true) or none holds it.
bool OtherProcessFindsMapping(const std::string& inName);

// Who may open the kernel object of the Windows name (a mutex or a mapping,
// namespace included), as its security (GetSecurityInfo) says: its maker
// alone, or every authenticated user; cObjectMissing where none is open.
enum ObjectSharing { cObjectMissing = -1, cMakerOnly = 0, cEveryUser = 1 };
ObjectSharing SharingOf(const std::string& inName);

}  // namespace IPCTestSupport
