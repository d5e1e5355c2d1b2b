// Helpers of the file-system tests of the Windows layer: a fresh folder on
// drive C: per test, and plain Linux access to what the layer made.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

#include "shim/Win32Shim.h"

namespace FileTestSupport {

inline std::u16string W(const std::string& inText)
{
    return Win32Shim::ToUtf16(inText);
}

inline std::string Linux(const std::u16string& inWindowsPath)
{
    std::string path;
    EXPECT_TRUE(Win32Shim::ToLinuxPath(inWindowsPath, path));
    return path;
}

// "C:\<suite>_<test>", made empty for the running test.
inline std::u16string TestFolder()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::u16string folder = u"C:\\" + W(name);
    std::error_code ignored;
    std::filesystem::remove_all(Linux(folder), ignored);
    std::filesystem::create_directories(Linux(folder));
    return folder;
}

inline void WriteLinuxFile(const std::string& inPath, const std::string& inContent)
{
    std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
    file << inContent;
}

inline std::string ReadLinuxFile(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

inline bool LinuxExists(const std::string& inPath)
{
    struct stat info;
    return lstat(inPath.c_str(), &info) == 0;
}

// CreateFileW; the handle closes with the object.
class File {
public:
    File(const std::u16string& inPath, DWORD inAccess, DWORD inShare, DWORD inDisposition, DWORD inFlags = 0)
    {
        fHandle = CreateFileW(inPath.c_str(), inAccess, inShare, nullptr, inDisposition, inFlags, nullptr);
        fError = GetLastError();
    }
    ~File()
    {
        if (IsOpen())
            CloseHandle(fHandle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return fHandle != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (IsOpen())
            CloseHandle(fHandle);
        fHandle = INVALID_HANDLE_VALUE;
    }
    HANDLE Handle() const { return fHandle; }
    DWORD Error() const { return fError; }  // GetLastError right after the call

    bool Write(const std::string& inText)
    {
        DWORD written = 0;
        return WriteFile(fHandle, inText.data(), static_cast<DWORD>(inText.size()), &written, nullptr) &&
               written == inText.size();
    }
    std::string Read(DWORD inCount)
    {
        std::string text(inCount, '\0');
        DWORD got = 0;
        if (!ReadFile(fHandle, &text[0], inCount, &got, nullptr))
            return "<failed " + std::to_string(GetLastError()) + ">";
        text.resize(got);
        return text;
    }

private:
    HANDLE fHandle;
    DWORD fError;
};

// Makes (or empties) the file through the layer with the content; gives its path.
inline std::u16string MakeFile(const std::u16string& inPath, const std::string& inContent)
{
    File file(inPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_TRUE(file.Write(inContent));
    return inPath;
}

// The error of a failed call that returned its failure value.
inline DWORD ErrorOf(BOOL inResult)
{
    return inResult ? ERROR_SUCCESS : GetLastError();
}

}  // namespace FileTestSupport
