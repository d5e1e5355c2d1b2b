// Folder listings of the Windows layer: patterns, order, entry data, errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shim/Win32ShimFaults.h"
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
// allocation inside the calls of a walk of the folder (its listing, its next
// entries) and of a name looked up in another case (the folder's names
// compared) is failed in turn, in a child. A listing call that fails returns its failure value with
// ERROR_NOT_ENOUGH_MEMORY and lets no exception out; the walk, which takes
// such a call again, finds every name once, in order; and the folder is never
// left open. The argument is the folder. Exit 0, or 1 with what went wrong.
G_TEST_CHILD(ListsUnderFailingAllocations)
{
    using HostRuntime::Attempts;
    const std::u16string folder = W(inArguments.at(0));
    const std::u16string pattern = folder + u"\\*";
    const std::vector<std::string> all = Find(pattern);
    std::string wrong;
    int wrongCount = 0;
    // Each listing call made again as long as it fails without memory: the
    // names found, the first other failure as "error <code>", "escaped" for an
    // exception out of a call.
    auto walk = [&]() -> std::vector<std::string> {
        WIN32_FIND_DATAW data;
        std::vector<std::string> names;
        try {
            HANDLE find = FindFirstFileW(pattern.c_str(), &data);
            if (find == INVALID_HANDLE_VALUE && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
                find = FindFirstFileW(pattern.c_str(), &data);
            if (find == INVALID_HANDLE_VALUE)
                return {"error " + std::to_string(GetLastError())};
            for (;;) {
                names.push_back(Win32Shim::ToUtf8(data.cFileName));
                BOOL more = FindNextFileW(find, &data);
                if (!more && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
                    more = FindNextFileW(find, &data);
                if (!more)
                    break;
            }
            if (GetLastError() != ERROR_NO_MORE_FILES)
                names.push_back("error " + std::to_string(GetLastError()));
            FindClose(find);
        } catch (...) {
            names.push_back("escaped");
        }
        return names;
    };
    const struct {
        const char* fName;
        const char* fWatched;  // the layer's function whose allocations fail
        std::function<std::vector<std::string>()> fCall;
        std::vector<std::string> fExpected;
    } cCalls[] = {
        {"listing", "FindFirstFileExW", walk, all},
        {"next entry", "FindNextFileW", walk, all},
        {"lookup in another case",
         "GetFileAttributesW",
         [&] {
             try {
                 GetFileAttributesW((folder + u"\\A.TXT").c_str());
             } catch (...) {
             }
             return std::vector<std::string>{};
         },
         {}},
    };
    for (const auto& call : cCalls) {
        // Once without failures: what the layer keeps for the process (the
        // index of folder names and its watch) is there before counting.
        call.fCall();
        const int wrongBefore = wrongCount;
        for (uint64_t nth = 1; nth < 10000; ++nth) {
            const size_t before = OpenDescriptors();
            Win32Shim::WatchCalls(call.fWatched);
            HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, nth);
            const std::vector<std::string> names = call.fCall();
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            Win32Shim::WatchCalls("");
            const size_t after = OpenDescriptors();
            const std::string at = std::string(call.fName) + ", allocation " + std::to_string(nth) + ": ";
            if (after != before) {
                wrong += at + std::to_string(after) + " descriptors open, " + std::to_string(before) + " before\n";
                ++wrongCount;
            }
            if (names != call.fExpected) {
                wrong += at + "found";
                for (const std::string& name : names)
                    wrong += " " + name;
                wrong += "\n";
                ++wrongCount;
            }
            if (!reached || wrongCount > wrongBefore + 3)  // a few of a call's faults tell enough
                break;
        }
    }
    std::fputs(wrong.c_str(), stderr);
    return wrongCount == 0 ? 0 : 1;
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
