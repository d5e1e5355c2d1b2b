// Folder listings of the Windows layer: patterns, order, entry data, errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "shim/host/HostRuntime.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace FileFindTests {

using namespace FileTestSupport;

namespace {

// The names a search finds, or "error <code>".
std::vector<std::string> Find(const std::u16string& inPattern, DWORD inFlags = 0)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(inPattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   inFlags);
    if (find == INVALID_HANDLE_VALUE)
        return {"error " + std::to_string(GetLastError())};
    std::vector<std::string> names;
    do
        names.push_back(Win32Shim::ToUtf8(data.cFileName));
    while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
}

class Win32ShimFileFind : public testing::Test {
protected:
    void SetUp() override
    {
        fBase = TestFolder();
        const std::string base = Linux(fBase);
        for (const char* name : {"a.txt", "B.TXT", "c.doc", "noext", "hidden.txt", "a.txt.bak"})
            WriteLinuxFile(base + "/" + name, name);
        std::filesystem::create_directories(base + "/Sub");
        SetFileAttributesW((fBase + u"\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    std::u16string fBase;
};

// The process's open descriptors.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator();
         ++it)
        ++count;
    return count;
}

// Reading a folder's names copies them into strings and tables. Each
// allocation of a listing (every name of the folder) and of a name looked
// up in another case (the folder's names compared) is failed in turn, in a
// child, as the failure passes out of the call: the folder is never left
// open. The argument is the folder. Exit 0, or 1 with what stayed open.
G_TEST_CHILD(ListsUnderFailingAllocations)
{
    using HostRuntime::Attempts;
    const std::u16string folder = W(inArguments.at(0));
    const struct {
        const char* fName;
        std::function<void()> fCall;
    } cCalls[] = {
        {"listing",
         [&] {
             WIN32_FIND_DATAW data;
             HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &data);
             if (find != INVALID_HANDLE_VALUE)
                 FindClose(find);
         }},
        {"lookup in another case", [&] { GetFileAttributesW((folder + u"\\A.TXT").c_str()); }},
    };
    int wrong = 0;
    for (const auto& call : cCalls) {
        // Once without failures: what the layer keeps for the process (the
        // index of folder names and its watch) is there before counting.
        call.fCall();
        for (uint64_t nth = 1; nth < 10000; ++nth) {
            const size_t before = OpenDescriptors();
            HostRuntime::FailAllocationAt(nth, Attempts::All);
            try {
                call.fCall();
            } catch (...) {
            }
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            const size_t after = OpenDescriptors();
            if (after != before) {
                std::fprintf(stderr, "%s, allocation %llu: %zu descriptors open, %zu before\n", call.fName,
                             static_cast<unsigned long long>(nth), after, before);
                ++wrong;
            }
            if (!reached)
                break;
        }
    }
    return wrong == 0 ? 0 : 1;
}

TEST_F(Win32ShimFileFind, AnAllocationFailingWhileAFolderIsReadLeavesItClosed)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ListsUnderFailingAllocations", {Win32Shim::ToUtf8(fBase)}));
}

TEST_F(Win32ShimFileFind, PatternsMatchAsOnWindowsInNameOrder)
{
    using Names = std::vector<std::string>;
    const Names all{".", "..", "a.txt", "a.txt.bak", "B.TXT", "c.doc", "hidden.txt", "noext", "Sub"};
    EXPECT_EQ(Find(fBase + u"\\*.*"), all);
    EXPECT_EQ(Find(fBase + u"\\*"), all);
    EXPECT_EQ(Find(fBase + u"/*.txt"), (Names{"a.txt", "B.TXT", "hidden.txt"}));
    EXPECT_EQ(Find(fBase + u"\\?.TXT"), (Names{"a.txt", "B.TXT"}));
    EXPECT_EQ(Find(fBase + u"\\a*"), (Names{"a.txt", "a.txt.bak"}));
    EXPECT_EQ(Find(fBase + u"\\noext.*"), (Names{"noext"}));
    EXPECT_EQ(Find(fBase + u"\\*.none"), (Names{"error 2"}));
    EXPECT_EQ(Find(fBase + u"\\?.TXT", FIND_FIRST_EX_CASE_SENSITIVE), (Names{"B.TXT"}));
}

TEST_F(Win32ShimFileFind, EntriesCarryAttributesSizesAndTheStoredName)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((fBase + u"\\*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int seen = 0;
    do {
        const std::string name = Win32Shim::ToUtf8(data.cFileName);
        if (name == "." || name == ".." || name == "Sub") {
            EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY)) << name;
            ++seen;
        } else if (name == "hidden.txt") {
            EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
            ++seen;
        } else if (name == "c.doc") {
            EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
            EXPECT_EQ(data.nFileSizeLow, 5u);
            EXPECT_EQ(data.nFileSizeHigh, 0u);
            ++seen;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    EXPECT_EQ(seen, 5);

    // A path without wildcards finds that object, in its stored spelling.
    EXPECT_EQ(Find(fBase + u"\\SUB"), (std::vector<std::string>{"Sub"}));
    // Sizes beyond 4 GB come in two halves.
    ASSERT_EQ(truncate((Linux(fBase) + "/c.doc").c_str(), (5LL << 30) + 3), 0);
    find = FindFirstFileW((fBase + u"\\C.DOC").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, (1u << 30) + 3);
}

TEST_F(Win32ShimFileFind, VolumeRootsHaveNoDotEntries)
{
    const std::vector<std::string> names = Find(u"C:\\*");
    ASSERT_FALSE(names.empty());
    EXPECT_NE(names.front(), ".");
    EXPECT_NE(std::find(names.begin(), names.end(), Win32Shim::ToUtf8(fBase.substr(3))), names.end());
}

TEST_F(Win32ShimFileFind, FailuresGiveWindowsErrors)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(Find(fBase + u"\\missing\\*"), (Names{"error 3"}));
    EXPECT_EQ(Find(fBase + u"\\missing.txt"), (Names{"error 2"}));
    EXPECT_EQ(Find(fBase + u"\\"), (Names{"error 2"}));
    EXPECT_EQ(Find(fBase + u"\\a.txt\\*"), (Names{"error 3"}));
    EXPECT_EQ(Find(u"C:\\"), (Names{"error 2"}));

    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileExW((fBase + u"\\*").c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr,
                               0x100),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ErrorOf(FindClose(INVALID_HANDLE_VALUE)), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ErrorOf(FindNextFileW(nullptr, &data)), DWORD(ERROR_INVALID_HANDLE));
    // A file handle is no search handle.
    File file(fBase + u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(ErrorOf(FindClose(file.Handle())), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(file.Read(5), "a.txt");
}

TEST_F(Win32ShimFileFind, EntriesRemovedDuringASearchAreSkipped)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((fBase + u"\\*.txt").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Win32Shim::ToUtf8(data.cFileName), "a.txt");
    ASSERT_TRUE(DeleteFileW((fBase + u"\\b.txt").c_str()));
    ASSERT_TRUE(FindNextFileW(find, &data));
    EXPECT_EQ(Win32Shim::ToUtf8(data.cFileName), "hidden.txt");
    EXPECT_FALSE(FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

}  // namespace FileFindTests
