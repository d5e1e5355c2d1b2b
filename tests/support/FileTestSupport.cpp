// Paths, test folders and direct file access for tests of files. These need
// only the Windows layer: the header's inline framework helpers are not used
// here, so g_testmain does not link the framework.
#include "tests/support/FileTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <windows.h>

#include "shim/Win32Shim.h"

namespace GTestSupport {

std::u16string ApiOf(const std::string& inPortable)
{
    std::string native = inPortable;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return Win32Shim::ToUtf16(native);
}

std::string LinuxOf(const std::string& inPortable)
{
    std::string path;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // caller still gets a path after a failure.
    EXPECT_TRUE(Win32Shim::ToLinuxPath(ApiOf(inPortable), path));
    return path;
}

std::string TestName()
{
    // GoogleTest gives null here outside a running test, so this may be called only from within
    // one.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // "Display/AtEachSetting" and "DialogFits/Dpi96" become
    // "Display_AtEachSetting_DialogFits_Dpi96", one folder name rather than nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

std::string TestFolder()
{
    const std::string folder = "C:/" + TestName();
    std::error_code ignored;
    // A folder that does not exist yet is no error here; create_directories below throws if it
    // fails.
    std::filesystem::remove_all(LinuxOf(folder), ignored);
    std::filesystem::create_directories(LinuxOf(folder));
    return folder;
}

void WriteContent(const std::string& inPortable, const std::string& inContent)
{
    std::ofstream file(LinuxOf(inPortable), std::ios::binary | std::ios::trunc);
    file << inContent;
}

std::string ReadContent(const std::string& inPortable)
{
    std::ifstream file(LinuxOf(inPortable), std::ios::binary);
    std::stringstream content;
    // A missing file reads as empty text, just like an empty one; ContentOf tells the two apart.
    content << file.rdbuf();
    return content.str();
}

std::string ContentOf(const std::u16string& inApiPath)
{
    const HANDLE file = CreateFileW(inApiPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[512];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the count has to end the loop:
    // 1200 bytes arrive as 512, 512, 176 and then 0.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

bool IsClosedEverywhere(const std::string& inPortable)
{
    // Share mode 0 conflicts with a handle already open for reading or writing. A missing file
    // gives false too, so the file must exist for the answer to mean anything.
    const HANDLE handle =
        CreateFileW(ApiOf(inPortable).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

}  // namespace GTestSupport
