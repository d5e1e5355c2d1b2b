// Shared helpers of the file-system tests: a fixture with strings, message
// texts, COM and a fresh folder per test on drive C:, builders of files,
// folders and shortcuts made with plain Windows calls, readers of attributes
// and caught exceptions.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/GDateTime.h"
#include "core/GException.h"
#include "platform/GPathName.h"
#include "shim/Win32Shim.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GExceptionTestSupport.h"

namespace FileSystemTestSupport {

using GTestSupport::ApiOf;
using GTestSupport::AttributesOf;
using GTestSupport::ContentOf;
using GTestSupport::Exists;
using GTestSupport::FullDescriptionOf;
using GTestSupport::MakeFile;
using GTestSupport::MakeFolder;
using GTestSupport::PathOf;
using GTestSupport::SystemErrorOf;
using GTestSupport::TextOf;
using GTestSupport::ThrownID;
using GTestSupport::WaitUntilExists;

inline std::u16string Units(const GString& inText)
{
    return GStringTestSupport::Text(inText);
}

inline GPathName PathOf(const std::u16string& inText)
{
    return GPathName(GStringTestSupport::U16(inText));
}

inline void AddAttributes(const GPathName& inPath, DWORD inAttributes)
{
    const std::u16string api = ApiOf(inPath);
    ASSERT_TRUE(SetFileAttributesW(api.c_str(), AttributesOf(inPath) | inAttributes));
}

// The date as "YYYY-MM-DD hh:mm:ss".
inline std::string DateFields(const GDateTime& inDate)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", inDate.GetYear(), inDate.GetMonth(),
                  inDate.GetDay(), inDate.GetHour(), inDate.GetMinute(), inDate.GetSecond());
    return text;
}

inline bool IsReadOnly(const GPathName& inPath)
{
    const DWORD attributes = AttributesOf(inPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Adds the fixed drive inLetter to the settings, backed by the folder
// inFolder below the layer's root folder (made when missing).
inline void AddFixedDrive(Win32Shim::Settings& ioSettings, char inLetter, const std::string& inFolder)
{
    const std::string folder = ioSettings.RootFolder + "/" + inFolder;
    std::filesystem::create_directories(folder);
    ioSettings.Drives.push_back({inLetter, folder});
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

// Another process holding a file open with the given sharing for the life
// of the object (the child "FileSystemHoldFile" of FileSystemImpTest.cpp).
class HeldByChild : public GTestSupport::HeldByChildProcess {
public:
    HeldByChild(const GPathName& inFile, DWORD inShare, const GPathName& inScratchFolder)
        : HeldByChildProcess("FileSystemHoldFile", {Win32Shim::ToUtf8(ApiOf(inFile)), std::to_string(inShare)},
                             inScratchFolder)
    {
    }
};

// Strings, message texts and COM, and a fresh folder 'C:/fs/<test name>_<n>'
// for every test.
class FileSystemTestBase : public GExceptionTestSupport::GExceptionTestBase {
protected:
    void SetUp() override
    {
        GExceptionTestSupport::GExceptionTestBase::SetUp();
        fComStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        fRoot = GTestSupport::FreshTestFolder("C:/fs");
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
