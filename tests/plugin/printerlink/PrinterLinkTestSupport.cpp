/*
 * Gives the link's tests and their child processes a running layer, shortened waits, the names of
 * the link's mappings, and cues passed as files. LinkSuite and ChildLink each pair
 * GPPLayer::Initialize with Finalize, one for a suite and one for a child's life, while
 * LinkWaitsScope replaces only the manager. Cue, AwaitCue and CueContent work on the same folder
 * and name, so both processes must be given the same ones.
 */
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/BufferText.h"

namespace PrinterLinkTestSupport {

namespace {

// Holds the shared preference file (the argument) under its exclusive lock
// until the release marker exists (the markers' Windows paths follow). Exit
// 10 when the release never came.
G_TEST_CHILD(SharedFileLockKept)
{
    GBasicFrameworkCoreLayer core;
    GPrefSharedFileModule file(GTestSupport::PathOf(inArguments.at(0)), GUnicodeEncoding::GetInstance());
    // Taken before the marker is made, so whoever sees the marker knows that the lock is held; it
    // lives until the child returns.
    GPrefSharedFileUpdate lock(file);
    // The handle is closed at once because the marker's existence is the whole signal.
    CloseHandle(CreateFileW(Win32Shim::ToUtf16(inArguments.at(1)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::u16string release = Win32Shim::ToUtf16(inArguments.at(2));
    return GTestSupport::WaitFor([&] { return GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES; }) ? 0
                                                                                                             : 10;
}

}  // namespace

std::unique_ptr<GTestSupport::HeldByChildProcess> KeepLocked(const GPathName& inFile, const char* inMarkerParent)
{
    return std::unique_ptr<GTestSupport::HeldByChildProcess>(new GTestSupport::HeldByChildProcess(
        "SharedFileLockKept", {GTestSupport::TextOf(inFile)}, GTestSupport::FreshTestFolder(inMarkerParent)));
}

void LinkSuite::SetUpTestSuite()
{
    GPPLayer::Initialize();
}

void LinkSuite::TearDownTestSuite()
{
    GPPLayer::Finalize();
}

ChildLink::ChildLink()
{
    GPPLayer::Initialize();
}

ChildLink::~ChildLink()
{
    GPPLayer::Finalize();
}

void TextReceiver::Receive(const GPPIPCMessage& inMessage)
{
    // Payloads are joined without a separator: "job" received twice reads "jobjob", so a duplicate
    // shows up in a comparison.
    fReceived += GTestSupport::StringOf(inMessage.fData);
}

LinkWaitsScope::LinkWaitsScope(int32_t inLockSeconds, int32_t inTakeBackSeconds)
{
    const GPPIPCAccess::Waits saved = GPPIPCAccess::GetWaits();
    fSavedLockSeconds = saved.fLockSeconds;
    fSavedTakeBackSeconds = saved.fTakeBackSeconds;
    // Must come before the manager is made anew; a manager made earlier would have opened its
    // tables with the old waits.
    GPPIPCAccess::SetWaits({inLockSeconds, inTakeBackSeconds});
    GPPIPCManager::Finalize();
    GPPIPCManager::Initialize();
}

LinkWaitsScope::~LinkWaitsScope()
{
    GPPIPCAccess::SetWaits({fSavedLockSeconds, fSavedTakeBackSeconds});
    GPPIPCManager::Finalize();
    GPPIPCManager::Initialize();
}

int32_t Self()
{
    return GProcessInfo::GetInstance()->GetCurrentProcessID();
}

int32_t CurrentSession()
{
    return GSessionInfo::GetInstance()->GetCurrentSessionID();
}

std::string Path(int32_t inSession)
{
    const GBuffer path = GSessionInfo::GetInstance()->GetMemoryPath(inSession);
    return GTestSupport::StringOf(path);
}

std::string TableName(bool inGlobal, int32_t inTableType)
{
    const GBuffer id = GPPIPCMessageQueueMgr::GetTableID(inTableType);
    return Path(inGlobal ? -1 : CurrentSession()) + "OrvShD"
           + GTestSupport::StringOf(id);
}

std::string QueueName(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber)
{
    // Process 12 and queue 3 give "OrvShDP12MQ3" after the session's path.
    return Path(inSession) + "OrvShDP" + std::to_string(inProcessID) + "MQ" + std::to_string(inQueueNumber);
}

GBuffer Filled(int32_t inLength, unsigned char inByte)
{
    GBuffer data;
    data.SetLength(inLength);
    // A length of 0 gives an empty buffer, whose write pointer is not asked for.
    if (inLength > 0)
        std::memset(data.GetWritePtr(), inByte, static_cast<size_t>(inLength));
    return data;
}

void Cue(const std::string& inFolder, const std::string& inName, const std::string& inContent)
{
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // the rename makes the cue visible under its name.
    std::ofstream(inFolder + "/" + inName + ".part") << inContent;
    std::filesystem::rename(inFolder + "/" + inName + ".part", inFolder + "/" + inName);
}

std::string CueContent(const std::string& inFolder, const std::string& inName)
{
    // A cue that does not exist reads as an empty string, just like one without content, so wait
    // with AwaitCue first.
    std::ifstream file(inFolder + "/" + inName);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool AwaitCue(const std::string& inFolder, const std::string& inName)
{
    return GTestSupport::WaitFor([&] { return std::filesystem::exists(inFolder + "/" + inName); });
}

}  // namespace PrinterLinkTestSupport
