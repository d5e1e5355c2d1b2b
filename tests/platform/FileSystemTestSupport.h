// Shared helpers of the file-system tests: a fixture with strings, message
// texts, COM and a fresh folder per test on drive C:, builders of files,
// folders and shortcuts made with plain Windows calls, readers of attributes
// and caught exceptions.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <string>

#include "core/GException.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32Shim.h"
#include "tests/core/GExceptionTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace FileSystemTestSupport {

inline std::u16string Units(const GString& inText)
{
    return GStringTestSupport::Text(inText);
}

inline std::u16string ApiOf(const GPathName& inPath)
{
    return Units(inPath.GetWin32APIPathString());
}

inline GPathName PathOf(const std::u16string& inText)
{
    return GPathName(GStringTestSupport::U16(inText));
}

// The portable text of a path, as ASCII.
inline std::string TextOf(const GPathName& inPath)
{
    return GExceptionTestSupport::Plain(inPath.GetCrossPlatformString());
}

inline void MakeFile(const GPathName& inPath, const std::string& inContent = "x")
{
    const std::u16string api = ApiOf(inPath);
    const HANDLE file = CreateFileW(api.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << TextOf(inPath) << " error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, inContent.data(), static_cast<DWORD>(inContent.size()), &written, nullptr));
    CloseHandle(file);
}

inline std::string ContentOf(const GPathName& inPath)
{
    const std::u16string api = ApiOf(inPath);
    const HANDLE file = CreateFileW(api.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

inline void MakeFolder(const GPathName& inPath)
{
    const std::u16string api = ApiOf(inPath);
    ASSERT_TRUE(CreateDirectoryW(api.c_str(), nullptr)) << TextOf(inPath) << " error " << GetLastError();
}

inline DWORD AttributesOf(const GPathName& inPath)
{
    const std::u16string api = ApiOf(inPath);
    return GetFileAttributesW(api.c_str());
}

inline bool Exists(const GPathName& inPath)
{
    return AttributesOf(inPath) != INVALID_FILE_ATTRIBUTES;
}

inline void AddAttributes(const GPathName& inPath, DWORD inAttributes)
{
    const std::u16string api = ApiOf(inPath);
    ASSERT_TRUE(SetFileAttributesW(api.c_str(), AttributesOf(inPath) | inAttributes));
}

inline bool IsReadOnly(const GPathName& inPath)
{
    const DWORD attributes = AttributesOf(inPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// A shortcut file at inAlias pointing to inTarget, written by the shell-link
// object as the system's own shortcut creation does.
inline void MakeAlias(const GPathName& inAlias, const GPathName& inTarget)
{
    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    const std::u16string target = Units(inTarget.GetNativePathString());
    const std::u16string alias = Units(inAlias.GetNativePathString());
    EXPECT_EQ(link->SetPath(target.c_str()), S_OK);
    if (file) {
        EXPECT_EQ(file->Save(alias.c_str(), TRUE), S_OK);
        file->Release();
    }
    link->Release();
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

// The Windows error code of the system error the call throws; 0 when it
// throws none, -1 when it throws another framework exception.
template <class Call>
int32_t SystemErrorOf(Call inCall)
{
    try {
        inCall();
    } catch (const PWin32SystemException& exception) {
        return exception.GetSystemErrorCode();
    } catch (const GException&) {
        return -1;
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

// Another process holding a file open with the given sharing for the life
// of the object (the child "FileSystemHoldFile" of FileSystemImpTest.cpp).
class HeldByChild {
public:
    HeldByChild(const GPathName& inFile, DWORD inShare, const GPathName& inScratchFolder)
        : fReady(inScratchFolder / GPathName("ready")), fRelease(inScratchFolder / GPathName("release"))
    {
        fChild = GTestSupport::StartChild("FileSystemHoldFile",
                                          {Win32Shim::ToUtf8(ApiOf(inFile)), std::to_string(inShare),
                                           Win32Shim::ToUtf8(ApiOf(fReady)), Win32Shim::ToUtf8(ApiOf(fRelease))});
        fIsReady = WaitUntilExists(fReady);
    }
    ~HeldByChild()
    {
        if (fChild > 0)
            Release();
    }
    HeldByChild(const HeldByChild&) = delete;
    HeldByChild& operator=(const HeldByChild&) = delete;

    bool IsReady() const { return fIsReady; }
    // Lets the child close the file and end; its exit code.
    int Release()
    {
        MakeFile(fRelease);
        const int code = GTestSupport::WaitChild(fChild);
        fChild = 0;
        return code;
    }

private:
    GPathName fReady;
    GPathName fRelease;
    pid_t fChild = 0;
    bool fIsReady = false;
};

// Strings, message texts and COM, and a fresh folder 'C:/fs/<test name>_<n>'
// for every test.
class FileSystemTestBase : public GExceptionTestSupport::GExceptionTestBase {
protected:
    void SetUp() override
    {
        GExceptionTestSupport::GExceptionTestBase::SetUp();
        fComStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        static int sRun = 0;  // a fresh folder also when tests are repeated
        name += "_" + std::to_string(++sRun);
        fRoot = GPathName("C:/fs");
        CreateDirectoryW(ApiOf(fRoot).c_str(), nullptr);
        fRoot /= GPathName(name.c_str());
        MakeFolder(fRoot);
    }
    void TearDown() override
    {
        if (fComStarted)
            CoUninitialize();
        GExceptionTestSupport::GExceptionTestBase::TearDown();
    }

    // A path below the test's folder.
    GPathName At(const char* inRelative) const { return fRoot / GPathName(inRelative); }

    GPathName fRoot;
    bool fComStarted = false;
};

}  // namespace FileSystemTestSupport
