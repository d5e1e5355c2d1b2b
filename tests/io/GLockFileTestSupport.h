// Shared helpers of the lock-file and preference-file tests: a fixture with
// the encodings, CR LF, the message texts and a fresh folder per test on
// drive C:, files made and read with plain Windows calls, caught exceptions,
// and another process holding a lock (the child "GLockFileHold" of
// GLockFileTest.cpp).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "core/GException.h"
#include "io/GLockFile.h"
#include "io/GStringPool.h"
#include "platform/GPathName.h"
#include "shim/Win32Shim.h"
#include "tests/core/GExceptionTestSupport.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace GLockFileTestSupport {

inline std::u16string ApiOf(const GPathName& inPath)
{
    return GStringTestSupport::Text(inPath.GetWin32APIPathString());
}

// The portable text of a path (ASCII paths only).
inline std::string TextOf(const GPathName& inPath)
{
    return GExceptionTestSupport::Plain(inPath.GetCrossPlatformString());
}

inline GPathName PathOfApi(const std::string& inApiUtf8)
{
    GPathName path;
    path.SetNativePathString(GStringTestSupport::UTF8(inApiUtf8));
    return path;
}

inline bool Exists(const GPathName& inPath)
{
    return GetFileAttributesW(ApiOf(inPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes the bytes as the whole file (created or emptied).
inline void WriteBytes(const GPathName& inPath, const std::string& inBytes)
{
    const HANDLE file =
        CreateFileW(ApiOf(inPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << TextOf(inPath) << " error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, inBytes.data(), static_cast<DWORD>(inBytes.size()), &written, nullptr));
    CloseHandle(file);
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string ReadBytes(const GPathName& inPath)
{
    const HANDLE file =
        CreateFileW(ApiOf(inPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

inline void MakeFolder(const GPathName& inPath)
{
    ASSERT_TRUE(CreateDirectoryW(ApiOf(inPath).c_str(), nullptr)) << TextOf(inPath) << " error " << GetLastError();
}

inline void SetReadOnly(const GPathName& inPath, bool inReadOnly)
{
    const std::u16string api = ApiOf(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SetFileAttributesW(api.c_str(), inReadOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                           : (attributes & ~FILE_ATTRIBUTE_READONLY)));
}

// Waits (a bounded number of short sleeps) until the object exists.
inline bool WaitUntilExists(const GPathName& inPath)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (Exists(inPath))
            return true;
        usleep(10000);
    }
    return false;
}

// The id of the framework exception the call throws; 0 when none.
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
// throws; empty when none.
template <class Call>
std::string FullDescriptionOf(Call inCall)
{
    try {
        inCall();
    } catch (const GException& exception) {
        return GExceptionTestSupport::Plain(exception.GetFullDescription());
    }
    return std::string();
}

// Encodings, CR LF and message texts, and a fresh folder
// 'C:/locks/<suite>_<test>_<n>' for every test.
class GLockFileTestBase : public GDictTextTestSupport::GDictTextTestBase {
protected:
    void SetUp() override
    {
        GDictTextTestSupport::GDictTextTestBase::SetUp();
        GStringPool::Initialize();
        GException::Initialize();
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        static int sRun = 0;  // a fresh folder also when tests are repeated
        name += "_" + std::to_string(++sRun);
        fRoot = GPathName("C:/locks");
        CreateDirectoryW(ApiOf(fRoot).c_str(), nullptr);
        fRoot /= GPathName(name.c_str());
        MakeFolder(fRoot);
    }
    void TearDown() override
    {
        GStringPool::Finalize();
        GDictTextTestSupport::GDictTextTestBase::TearDown();
    }

    // A path below the test's folder.
    GPathName At(const char* inRelative) const { return fRoot / GPathName(inRelative); }

    GPathName fRoot;
};

// Another process holding a lock (GLockByFile, waiting) for the life of the
// object, until Release lets it unlock and end or Kill ends it with the lock
// still held. Exit codes of the child: 0 done, 11 an exception, 12 no
// release came.
class HeldByProcess {
public:
    HeldByProcess(const GPathName& inLockFile, GLockFile::LockType inType, const GPathName& inMarkerFolder)
        : fReady(inMarkerFolder / GPathName("ready")), fRelease(inMarkerFolder / GPathName("release"))
    {
        fChild = GTestSupport::StartChild("GLockFileHold",
                                          {TextOf(inLockFile), std::to_string(inType),
                                           Win32Shim::ToUtf8(ApiOf(fReady)), Win32Shim::ToUtf8(ApiOf(fRelease))});
        fIsReady = WaitUntilExists(fReady);
    }
    ~HeldByProcess()
    {
        if (fChild > 0)
            Release();
    }
    HeldByProcess(const HeldByProcess&) = delete;
    HeldByProcess& operator=(const HeldByProcess&) = delete;

    bool IsReady() const { return fIsReady; }
    // Lets the child unlock and end; its exit code.
    int Release()
    {
        WriteBytes(fRelease, "");
        return Wait();
    }
    // Ends the child at once, its lock still held; its exit code.
    int Kill()
    {
        kill(fChild, SIGKILL);
        return Wait();
    }

private:
    int Wait()
    {
        const int code = GTestSupport::WaitChild(fChild);
        fChild = 0;
        return code;
    }

    GPathName fReady;
    GPathName fRelease;
    pid_t fChild = 0;
    bool fIsReady = false;
};

}  // namespace GLockFileTestSupport
