// Paging-file mappings between real processes: shared contents, sizes,
// lifetime, views and their errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/TestRoot.h"

namespace MappingTests {

using namespace KernelTestSupport;

namespace {

const uint32_t cParentMark = 0x12345678;
const uint32_t cChildMark = 0x55AA55AA;

}  // namespace

// Opens the named mapping, expects the parent's mark at offset 0 and writes
// its own at offset 4. Exit code 0, or what went wrong.
G_TEST_CHILD(MappingPeer)
{
    OwnedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Wide(inArguments.at(0)).c_str()));
    if (!mapping)
        return 10;
    MappedView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view.fBase)
        return 11;
    if (view.Read(0) != cParentMark)
        return 12;
    view.Write(4, cChildMark);
    return 0;
}

// Creates the named mapping, marks it and ends without closing it.
G_TEST_CHILD(MappingCreateAndExit)
{
    HANDLE mapping = CreatePagingMapping(inArguments.at(0), 4096);
    if (!mapping)
        return 10;
    MappedView(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)).Write(0, cChildMark);
    _exit(0);
}

// 0 when the named mapping can be opened, 2 when it does not exist.
G_TEST_CHILD(MappingOpenable)
{
    OwnedHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(inArguments.at(0)).c_str()));
    return mapping ? 0 : GetLastError() == ERROR_FILE_NOT_FOUND ? 2 : 99;
}

TEST(Win32ShimFileMapping, ProcessesShareTheContents)
{
    const std::string name = "Session\\1\\" + UniqueName("Shared");
    OwnedHandle mapping(CreatePagingMapping(name, 8208));
    ASSERT_TRUE(mapping);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    MappedView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(view.fBase);
    for (size_t offset = 0; offset < 8208; offset += 4)
        ASSERT_EQ(0u, view.Read(offset)) << "a new mapping is zero-filled";
    view.Write(0, cParentMark);
    EXPECT_EQ(0, GTestSupport::RunChild("MappingPeer", {name}));
    EXPECT_EQ(cChildMark, view.Read(4));
}

// Opens the named mapping to read it and keeps a view, then opens it again
// to write and writes its mark at offset 4 through a view of that handle,
// which the first view sees. Exit code 0, or what went wrong.
G_TEST_CHILD(MappingReadThenWrite)
{
    OwnedHandle reading(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(inArguments.at(0)).c_str()));
    MappedView readView(reading ? MapViewOfFile(reading, FILE_MAP_READ, 0, 0, 0) : nullptr);
    if (!readView.fBase || readView.Read(0) != cParentMark)
        return 10;
    OwnedHandle writing(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Wide(inArguments.at(0)).c_str()));
    if (!writing)
        return 11;
    MappedView writeView(MapViewOfFile(writing, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!writeView.fBase)
        return 12;
    writeView.Write(4, cChildMark);
    return readView.Read(4) == cChildMark ? 0 : 13;
}

// A process that holds a mapping only to read it may still open it to write
// where the mapping allows writing.
TEST(Win32ShimFileMapping, AProcessThatReadsAMappingMayOpenItToWriteLater)
{
    const std::string name = "Global\\" + UniqueName("ReadThenWrite");
    OwnedHandle mapping(CreatePagingMapping(name, 4096));
    MappedView view(mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    ASSERT_TRUE(view.fBase);
    view.Write(0, cParentMark);
    EXPECT_EQ(0, GTestSupport::RunChild("MappingReadThenWrite", {name}))
        << "10: not read, 11: not opened to write, 12: no view to write, 13: the views differ";
    EXPECT_EQ(cChildMark, view.Read(4));
}

TEST(Win32ShimFileMapping, AnExistingMappingKeepsItsSize)
{
    const std::string name = "Global\\" + UniqueName("Size");
    OwnedHandle first(CreatePagingMapping(name, 8208));
    MappedView firstView(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    firstView.Write(8204, cParentMark);

    OwnedHandle second(CreatePagingMapping(name, 100000));
    ASSERT_TRUE(second);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    MappedView secondView(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(secondView.fBase);
    EXPECT_EQ(cParentMark, secondView.Read(8204));
    EXPECT_FALSE(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 8209));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());

    // The view's region is the mapping's size in whole pages.
    MEMORY_BASIC_INFORMATION region;
    ASSERT_EQ(sizeof(region), VirtualQuery(secondView.fBase + 100, &region, sizeof(region)));
    const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ((8208 + page - 1) / page * page, region.RegionSize);
    EXPECT_EQ(static_cast<PVOID>(secondView.fBase), region.AllocationBase);
    EXPECT_EQ(DWORD(MEM_MAPPED), region.Type);
    EXPECT_EQ(DWORD(MEM_COMMIT), region.State);
}

TEST(Win32ShimFileMapping, LivesWhileAHandleOrAViewHoldsIt)
{
    const std::string name = "Global\\" + UniqueName("Life");
    EXPECT_EQ(2, GTestSupport::RunChild("MappingOpenable", {name}));
    EXPECT_FALSE(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

    HANDLE mapping = CreatePagingMapping(name, 4096);
    EXPECT_EQ(0, GTestSupport::RunChild("MappingOpenable", {name}));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    EXPECT_EQ(0, GTestSupport::RunChild("MappingOpenable", {name})) << "the view holds the mapping";
    UnmapViewOfFile(view);
    EXPECT_EQ(2, GTestSupport::RunChild("MappingOpenable", {name}));
}

TEST(Win32ShimFileMapping, AMappingOfAnEndedProcessIsGone)
{
    const std::string name = "Global\\" + UniqueName("Orphan");
    ASSERT_EQ(0, GTestSupport::RunChild("MappingCreateAndExit", {name}));
    EXPECT_FALSE(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    OwnedHandle mapping(CreatePagingMapping(name, 4096));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    MappedView view(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(0u, view.Read(0)) << "a new mapping, zero-filled";
}

TEST(Win32ShimFileMapping, SessionsHaveTheirOwnMappings)
{
    const std::string leaf = UniqueName("PerSession");
    OwnedHandle one(CreatePagingMapping("Session\\1\\" + leaf, 4096));
    OwnedHandle two(CreatePagingMapping("Session\\2\\" + leaf, 4096));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    OwnedHandle global(CreatePagingMapping("Global\\" + leaf, 4096));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    MappedView oneView(MapViewOfFile(one, FILE_MAP_WRITE, 0, 0, 0));
    MappedView twoView(MapViewOfFile(two, FILE_MAP_WRITE, 0, 0, 0));
    oneView.Write(0, 1);
    twoView.Write(0, 2);
    EXPECT_EQ(1u, oneView.Read(0));
}

TEST(Win32ShimFileMapping, ViewsOfOneMappingSeeTheSameMemoryExceptCopies)
{
    OwnedHandle mapping(CreatePagingMapping("", 3 * 65536));
    ASSERT_TRUE(mapping);
    MappedView whole(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    MappedView tail(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 65536));
    MappedView copy(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_TRUE(whole.fBase && tail.fBase && copy.fBase);
    whole.Write(65536 + 8, cParentMark);
    EXPECT_EQ(cParentMark, tail.Read(8));
    copy.Write(0, cChildMark);
    EXPECT_EQ(0u, whole.Read(0)) << "a copy-on-write view keeps its writes";
}

TEST(Win32ShimFileMapping, WrongRequestsFail)
{
    const std::string name = "Global\\" + UniqueName("Errors");
    OwnedHandle mapping(CreatePagingMapping(name, 2 * 65536));
    OwnedHandle readOnly(CreatePagingMapping("", 4096, PAGE_READONLY));
    OwnedHandle readHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
    ASSERT_TRUE(mapping && readOnly && readHandle);
    const struct {
        const char* What;
        HANDLE Mapping;
        DWORD Access;
        DWORD Offset;
        SIZE_T Length;
        DWORD Error;
    } views[] = {
        {"unaligned offset", mapping, FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"offset past the end", mapping, FILE_MAP_READ, 2 * 65536, 0, ERROR_ACCESS_DENIED},
        {"length past the end", mapping, FILE_MAP_READ, 65536, 65537, ERROR_ACCESS_DENIED},
        {"writing a read-only mapping", readOnly, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"writing through a read handle", readHandle, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"no access", mapping, 0, 0, 0, ERROR_INVALID_PARAMETER},
        {"not a mapping", reinterpret_cast<HANDLE>(4000), FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
    };
    for (const auto& v : views) {
        EXPECT_FALSE(MapViewOfFile(v.Mapping, v.Access, 0, v.Offset, v.Length)) << v.What;
        EXPECT_EQ(v.Error, GetLastError()) << v.What;
    }
    MappedView readable(MapViewOfFile(readHandle, FILE_MAP_READ, 0, 0, 0));
    EXPECT_TRUE(readable.fBase);

    const struct {
        const char* What;
        HANDLE File;
        DWORD Protection;
        DWORD Size;
        DWORD Error;
    } creations[] = {
        {"no size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"no protection", INVALID_HANDLE_VALUE, 0, 4096, ERROR_INVALID_PARAMETER},
        {"two section kinds", INVALID_HANDLE_VALUE, PAGE_READWRITE | SEC_COMMIT | SEC_RESERVE, 4096,
         ERROR_INVALID_PARAMETER},
        {"not a file", reinterpret_cast<HANDLE>(4000), PAGE_READWRITE, 4096, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : creations) {
        EXPECT_FALSE(CreateFileMappingW(c.File, nullptr, c.Protection, 0, c.Size, nullptr)) << c.What;
        EXPECT_EQ(c.Error, GetLastError()) << c.What;
    }

    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(DWORD(ERROR_INVALID_ADDRESS), GetLastError());
    EXPECT_FALSE(UnmapViewOfFile(readable.fBase + 4096)) << "only a view's base address unmaps it";
    EXPECT_EQ(DWORD(ERROR_INVALID_ADDRESS), GetLastError());

    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(name + "Mutex").c_str()));
    EXPECT_FALSE(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10, (name + "Mutex").c_str()));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

// ---- Views on a disk mounted noexec -----------------------------------------

namespace {

// A view asked of a mapping, named (its memory kept by the root's object
// service) or not, and what it gives: the view's page permissions as
// /proc/self/maps shows them ("rw-", "rwx"), or the error it fails with.
struct ViewRow {
    const char* Name;
    bool Named;
    DWORD Protection;
    DWORD Access;
    const char* Permissions;
    DWORD Error;
};

const ViewRow cViewRows[] = {
    // FILE_MAP_ALL_ACCESS holds SECTION_MAP_EXECUTE, which asks for no
    // executable view: a read/write mapping's view is read/write.
    {"AllAccessOfAReadWriteMapping", true, PAGE_READWRITE, FILE_MAP_ALL_ACCESS, "rw-", ERROR_SUCCESS},
    {"WriteOfAReadWriteMapping", true, PAGE_READWRITE, FILE_MAP_WRITE, "rw-", ERROR_SUCCESS},
    {"AllAccessOfAnUnnamedMapping", false, PAGE_READWRITE, FILE_MAP_ALL_ACCESS, "rw-", ERROR_SUCCESS},
    {"AllAccessOfAnExecutableMapping", true, PAGE_EXECUTE_READWRITE, FILE_MAP_ALL_ACCESS, "rw-", ERROR_SUCCESS},
    // An executable view needs a mapping made to allow it, as on Windows.
    {"ExecuteOfAReadWriteMapping", false, PAGE_READWRITE, FILE_MAP_EXECUTE | FILE_MAP_READ, nullptr,
     ERROR_ACCESS_DENIED},
    // Paging-file memory, named or not, lies on no disk: the root's disk
    // being noexec keeps no executable view from a mapping made to allow it.
    {"ExecuteOfANamedExecutableMapping", true, PAGE_EXECUTE_READWRITE, FILE_MAP_EXECUTE | FILE_MAP_WRITE, "rwx",
     ERROR_SUCCESS},
    {"ExecuteOfAnUnnamedExecutableMapping", false, PAGE_EXECUTE_READWRITE, FILE_MAP_EXECUTE | FILE_MAP_WRITE, "rwx",
     ERROR_SUCCESS},
};

// The exit code of a child whose machine permits no mount namespace of its
// own; its row is skipped.
const int cNoOwnMounts = 77;

// The permissions /proc/self/maps gives the mapping that begins at inBase
// ("rw-" of "rw-s"); empty where none does.
std::string PermissionsAt(const void* inBase)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        uintmax_t begin = 0;
        char permissions[8] = {};
        if (std::sscanf(line.c_str(), "%jx-%*x %4s", &begin, permissions) == 2 &&
            begin == reinterpret_cast<uintptr_t>(inBase))
            return std::string(permissions, 3);
    }
    return std::string();
}

// Whether memory file descriptors here refuse to be run (the kernel's
// vm.memfd_noexec set), which an unnamed mapping's executable view meets.
bool MemoryFilesRefuseToRun()
{
    int setting = 0;
    std::ifstream("/proc/sys/vm/memfd_noexec") >> setting;
    return setting != 0;
}

}  // namespace

// The row (inArguments[0], its index) on a layer root in a memory file
// system mounted noexec over the folder inArguments[1], in a mount namespace
// of the child's own: 0 when the view gives what the row says (a view read,
// written and with the permissions said; or the error said), else 1 with
// the reason on standard error.
G_TEST_CHILD(ViewOnANoexecDisk)
{
    const ViewRow& row = cViewRows[std::stoul(inArguments.at(0))];
    const std::string folder = inArguments.at(1);
    const std::string whyNot = GTestSupport::EnterOwnMemoryFileSystem(folder, 16 << 20, 1024, true);
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return cNoOwnMounts;
    }
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = folder + "/root";
    settings.Drives = {{'C', settings.RootFolder + "/drive_c"}};
    Win32Shim::SetSettings(settings);
    OwnedHandle mapping(CreatePagingMapping(row.Named ? "Global\\" + UniqueName("Noexec") : "", 65536, row.Protection));
    if (!mapping) {
        std::fprintf(stderr, "no mapping: error %u\n", unsigned(GetLastError()));
        return 1;
    }
    MappedView view(MapViewOfFile(mapping, row.Access, 0, 0, 0));
    const DWORD error = view.fBase ? DWORD(ERROR_SUCCESS) : GetLastError();
    const bool refusedToRun = !row.Named && row.Error == ERROR_SUCCESS && std::string(row.Permissions) == "rwx" &&
                              MemoryFilesRefuseToRun();
    const DWORD expected = refusedToRun ? DWORD(ERROR_ACCESS_DENIED) : row.Error;
    if (error != expected) {
        std::fprintf(stderr, "the view gave error %u, not %u\n", unsigned(error), unsigned(expected));
        return 1;
    }
    if (!view.fBase)
        return 0;
    view.Write(65532, cParentMark);
    const std::string permissions = PermissionsAt(view.fBase);
    if (view.Read(65532) != cParentMark || permissions != row.Permissions) {
        std::fprintf(stderr, "the view's pages are \"%s\", not \"%s\"\n", permissions.c_str(), row.Permissions);
        return 1;
    }
    return 0;
}

namespace {

class MappingOnANoexecDisk : public testing::TestWithParam<size_t> {};

// A view has the access Windows gives it on a root whose disk is mounted
// noexec: read/write for FILE_MAP_ALL_ACCESS and FILE_MAP_WRITE, executable
// only for FILE_MAP_EXECUTE of a mapping made to allow it, and a view the
// disk refuses is told as access denied.
TEST_P(MappingOnANoexecDisk, AViewHasTheAccessWindowsGivesIt)
{
    const std::string folder = GTestSupport::FreshFolderInRoot("noexec");
    const int result = GTestSupport::RunChild("ViewOnANoexecDisk", {std::to_string(GetParam()), folder});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (result == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    EXPECT_EQ(0, result) << "see the child's output";
}

INSTANTIATE_TEST_SUITE_P(Views, MappingOnANoexecDisk, testing::Range<size_t>(0, std::size(cViewRows)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(cViewRows[inInfo.param].Name);
                         });

}  // namespace

TEST(Win32ShimAddressSpace, LocalBlocksAndOtherAddressesAreDescribed)
{
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, 64));
    ASSERT_TRUE(block);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0, block[i]);
    EXPECT_EQ(nullptr, LocalFree(block));
    EXPECT_EQ(nullptr, LocalFree(nullptr));

    int local = 0;
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_EQ(sizeof(region), VirtualQuery(&local, &region, sizeof(region)));
    EXPECT_EQ(DWORD(MEM_COMMIT), region.State);
    EXPECT_EQ(DWORD(PAGE_READWRITE), region.Protect);
    EXPECT_LE(reinterpret_cast<BYTE*>(region.BaseAddress), reinterpret_cast<BYTE*>(&local));
    EXPECT_GT(reinterpret_cast<BYTE*>(region.BaseAddress) + region.RegionSize, reinterpret_cast<BYTE*>(&local));
    EXPECT_EQ(0u, VirtualQuery(&local, &region, 8));
    EXPECT_EQ(DWORD(ERROR_BAD_LENGTH), GetLastError());
}

}  // namespace MappingTests
