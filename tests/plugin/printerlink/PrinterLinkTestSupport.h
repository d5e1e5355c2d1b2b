// Shared helpers of the printer-processor link's tests: the link started for
// a suite or a child, a receiver that keeps what it got, the link's waits
// shortened for a scope, raw names of the link's mappings, payloads, cues
// between processes, a shared file's lock kept by another process, and the wait for another process with a deadline and
// a liveness check (children are waited for and killed through tests/support/ChildProcess.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/GBuffer.h"
#include "plugin/printerlink/GPPIPCMessage.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"

namespace PrinterLinkTestSupport {

// The printer-processor layer (framework and manager) for a whole suite.
class LinkSuite : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

// The layer for the life of a child process.
class ChildLink {
public:
    ChildLink();
    ~ChildLink();
};

// A receiver that keeps the payloads it receives, one after the other, as
// text.
class TextReceiver : public GPPIPCReceiver {
public:
    void Receive(const GPPIPCMessage& inMessage) override;
    std::string fReceived;
};

// Other waits of the link (GPPIPCAccess::SetWaits) for a scope; the manager
// is made anew at both ends, so that its tables open with the waits in force.
class LinkWaitsScope {
public:
    LinkWaitsScope(int32_t inLockSeconds, int32_t inTakeBackSeconds);
    ~LinkWaitsScope();
    LinkWaitsScope(const LinkWaitsScope&) = delete;
    LinkWaitsScope& operator=(const LinkWaitsScope&) = delete;

private:
    int32_t fSavedLockSeconds;
    int32_t fSavedTakeBackSeconds;
};

int32_t Self();
int32_t CurrentSession();
// The namespace path of the session (-1: global) as text.
std::string Path(int32_t inSession);
// The mapping names of a table and of a queue.
std::string TableName(bool inGlobal, int32_t inTableType);
std::string QueueName(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber);

// Payload offset to raw offset in a mapping: the block's 4-byte size field
// comes first.
inline size_t RawOffset(int32_t inPayloadOffset)
{
    return static_cast<size_t>(inPayloadOffset) + 4;
}

GBuffer Filled(int32_t inLength, unsigned char inByte = 'x');

// Cues between the test and its children: files in a folder that both see.
// Cue writes one whole (beside, then moved in); AwaitCue waits for it at most
// 15 s.
void Cue(const std::string& inFolder, const std::string& inName, const std::string& inContent = std::string());
std::string CueContent(const std::string& inFolder, const std::string& inName);
bool AwaitCue(const std::string& inFolder, const std::string& inName);

// Another host or program keeping a shared preference file (the printer
// processor's registry, the plug-in's list of temporary files) under its
// exclusive lock, as one stopped inside the lock in a debugger or in a long
// step: a child process that holds the lock from when it is ready (IsReady)
// until it is released. Its markers lie in a fresh folder below the one
// given.
std::unique_ptr<GTestSupport::HeldByChildProcess> KeepLocked(const GPathName& inFile, const char* inMarkerParent);

// The tests' wait for a condition, bounded by the children's deadline.
using GTestSupport::WaitFor;

}  // namespace PrinterLinkTestSupport
