// Helpers for tests of files: paths in the portable form the framework takes
// ("C:/folder/name"), their Windows and Linux forms, a fresh folder for each
// test, plain access to what the layer wrote, the exception a framework call
// raises, and another process that holds a file until told to let go.
//
// The functions declared here are in g_testmain; the inline ones use the
// framework (gcore, gplatform), which every program that includes this header
// links.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32Shim.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"

namespace GTestSupport {

// The Windows form of a portable path: '\\' for '/', in UTF-16.
std::u16string ApiOf(const std::string& inPortable);
// The Linux path the layer maps a portable path to (a test failure when it
// maps to none).
std::string LinuxOf(const std::string& inPortable);

// "<suite>_<test>" of the running test, '/' (of parameterised tests) as '_'.
std::string TestName();

// "C:/<suite>_<test>", made empty for the running test.
std::string TestFolder();

// Writes or reads a whole file directly, bypassing the framework.
void WriteContent(const std::string& inPortable, const std::string& inContent);
std::string ReadContent(const std::string& inPortable);

// The bytes of the file at a Windows path as CreateFileW and ReadFile read
// them; "<missing>" when it cannot be opened.
std::string ContentOf(const std::u16string& inApiPath);

// True when no handle holds the file: an open that shares nothing succeeds.
bool IsClosedEverywhere(const std::string& inPortable);

inline GPathName PathOf(const std::string& inPortable)
{
    return GPathName(inPortable.c_str());
}

// ---- Paths as the framework holds them, reached with plain Windows calls ----

inline std::u16string ApiOf(const GPathName& inPath)
{
    return GStringTestSupport::Text(inPath.GetWin32APIPathString());
}

// The portable text of a path in UTF-8, as LinuxOf takes it: the path may
// lie below a temporary folder whose name has letters outside ASCII.
inline std::string TextOf(const GPathName& inPath)
{
    return Win32Shim::ToUtf8(GStringTestSupport::Text(inPath.GetCrossPlatformString()));
}

inline DWORD AttributesOf(const GPathName& inPath)
{
    return GetFileAttributesW(ApiOf(inPath).c_str());
}

inline bool Exists(const GPathName& inPath)
{
    return AttributesOf(inPath) != INVALID_FILE_ATTRIBUTES;
}

// The names of the entries in the folder, read on Linux past the layer.
inline std::set<std::string> NamesIn(const GPathName& inFolder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(LinuxOf(TextOf(inFolder))))
        names.insert(entry.path().filename().string());
    return names;
}

// The names of the files in the folder that end in ".tmp" or ".redo" (a
// writer's file beside the one it writes, the second the copy of a write
// into the file itself).
inline std::set<std::string> TemporaryFilesIn(const GPathName& inFolder)
{
    std::set<std::string> names;
    for (const std::string& name : NamesIn(inFolder)) {
        for (const std::string ending : {".tmp", ".redo"})
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                names.insert(name);
    }
    return names;
}

// Writes the content as the whole file (created or emptied).
inline void MakeFile(const GPathName& inPath, const std::string& inContent = "x")
{
    const HANDLE file =
        CreateFileW(ApiOf(inPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << TextOf(inPath) << " error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, inContent.data(), static_cast<DWORD>(inContent.size()), &written, nullptr));
    CloseHandle(file);
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string ContentOf(const GPathName& inPath)
{
    return ContentOf(ApiOf(inPath));
}

inline void MakeFolder(const GPathName& inPath)
{
    ASSERT_TRUE(CreateDirectoryW(ApiOf(inPath).c_str(), nullptr)) << TextOf(inPath) << " error " << GetLastError();
}

// A symbolic link at inLink to inTarget (which need not exist), made as any
// other program of the user makes one.
inline void MakeLink(const GPathName& inLink, const GPathName& inTarget)
{
    std::error_code error;
    std::filesystem::create_symlink(LinuxOf(TextOf(inTarget)), LinuxOf(TextOf(inLink)), error);
    ASSERT_FALSE(error) << TextOf(inLink) << ": " << error.message();
}

// Waits for the path to exist, until the tests' bound on a hang
// (cChildDeadline); with a child given, a child that ends first ends the
// wait at once.
inline bool WaitUntilExists(const GPathName& inPath, pid_t inWhileRuns = 0)
{
    return WaitFor([&] { return Exists(inPath); }, inWhileRuns);
}

// A fresh folder '<inParent>/<suite>_<test>_<n>' for the running test (the
// parent is made when missing); n counts up so that repeated tests get new
// folders.
inline GPathName FreshTestFolder(const char* inParent)
{
    static int sRun = 0;
    const std::string name = TestName() + "_" + std::to_string(++sRun);
    GPathName folder(inParent);
    CreateDirectoryW(ApiOf(folder).c_str(), nullptr);
    folder /= GPathName(name.c_str());
    MakeFolder(folder);
    return folder;
}

// ---- Exceptions a call raises ----

// The id of the framework exception the call throws; 0 when it throws none.
template <class Call>
int32_t ThrownID(Call inCall)
{
    try {
        inCall();
    } catch (const GException& exception) {
        return exception.GetExceptionID();
    }
    return 0;
}

// The full description (context and message) of the exception the call
// throws, as ASCII; empty when none.
template <class Call>
std::string FullDescriptionOf(Call inCall)
{
    try {
        inCall();
    } catch (const GException& exception) {
        return AsciiOf(exception.GetFullDescription());
    }
    return std::string();
}

// The Windows error code the call raises as PWin32SystemException; 0 when it
// raises nothing, minus the id of any other framework exception.
template <class Call>
int32_t SystemErrorOf(Call inCall)
{
    try {
        inCall();
    } catch (const PWin32SystemException& e) {
        EXPECT_EQ(e.GetExceptionID(), 40073);
        return e.GetSystemErrorCode();
    } catch (const GException& e) {
        return -e.GetExceptionID();
    }
    return 0;
}

// ---- Another process holding something ----

// A child process (registered with G_TEST_CHILD) that takes hold of something
// and keeps it for the life of the object. The child gets the given arguments
// followed by the Windows paths of two markers in inMarkerFolder: it makes
// "ready" once it holds, and lets go and ends once "release" exists. Release
// makes the release marker and waits for the child; Kill ends it at once,
// still holding.
class HeldByChildProcess {
public:
    HeldByChildProcess(const std::string& inChildName, std::vector<std::string> inArguments,
                       const GPathName& inMarkerFolder)
        : fReady(inMarkerFolder / GPathName("ready")), fRelease(inMarkerFolder / GPathName("release"))
    {
        inArguments.push_back(Win32Shim::ToUtf8(ApiOf(fReady)));
        inArguments.push_back(Win32Shim::ToUtf8(ApiOf(fRelease)));
        fChild = StartChild(inChildName, inArguments);
        fIsReady = WaitUntilExists(fReady, fChild);
    }
    ~HeldByChildProcess()
    {
        if (fChild > 0)
            Release();
    }
    HeldByChildProcess(const HeldByChildProcess&) = delete;
    HeldByChildProcess& operator=(const HeldByChildProcess&) = delete;

    bool IsReady() const { return fIsReady; }
    // Lets the child let go and end; its exit code.
    int Release()
    {
        MakeFile(fRelease, "");
        return Wait();
    }
    // Ends the child at once, still holding; its exit code.
    int Kill()
    {
        kill(fChild, SIGKILL);
        return Wait();
    }

private:
    int Wait()
    {
        const int code = WaitChild(fChild);
        fChild = 0;
        return code;
    }

    GPathName fReady;
    GPathName fRelease;
    pid_t fChild = 0;
    bool fIsReady = false;
};

}  // namespace GTestSupport
