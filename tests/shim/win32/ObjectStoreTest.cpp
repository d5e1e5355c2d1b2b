// Kernel objects in an object store that cannot take them: a store with no
// room, no file left, or read-only, in a child with a store of its own. The
// creation fails with the system's reason and the child lives on (a page of
// a new object first touched in a full store must not fault); the failed
// object leaves nothing behind, and the same name is made once the store
// is mended.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnObjectStore.h"

namespace ObjectStoreTests {

using namespace KernelTestSupport;

namespace {

const size_t cStoreBytes = 256 * 1024;
const size_t cStoreFiles = 64;
const DWORD cMappingSize = 65536;

enum class Break { NoRoom, RoomForAHeaderOnly, NoFileLeft, ReadOnly };
enum class Object { Mutex, CommittedMapping, ReservedMapping };

struct StoreCase {
    const char* Name;
    Break StoreBreak;
    Object Made;
    DWORD Error;
};

const StoreCase cStoreCases[] = {
    {"MutexWithoutRoom", Break::NoRoom, Object::Mutex, ERROR_COMMITMENT_LIMIT},
    {"CommittedMappingWithoutRoom", Break::NoRoom, Object::CommittedMapping, ERROR_COMMITMENT_LIMIT},
    {"ReservedMappingWithoutRoom", Break::NoRoom, Object::ReservedMapping, ERROR_COMMITMENT_LIMIT},
    {"CommittedMappingWithRoomForItsHeaderOnly", Break::RoomForAHeaderOnly, Object::CommittedMapping,
     ERROR_COMMITMENT_LIMIT},
    {"MutexWithoutAFileLeft", Break::NoFileLeft, Object::Mutex, ERROR_COMMITMENT_LIMIT},
    {"MutexInAReadOnlyStore", Break::ReadOnly, Object::Mutex, ERROR_WRITE_PROTECT},
    {"MappingInAReadOnlyStore", Break::ReadOnly, Object::CommittedMapping, ERROR_WRITE_PROTECT},
};

HANDLE Create(Object inObject, const std::string& inName)
{
    switch (inObject) {
    case Object::Mutex:
        return CreateMutexW(nullptr, FALSE, Wide(inName).c_str());
    case Object::CommittedMapping:
        return CreatePagingMapping(inName, cMappingSize);
    case Object::ReservedMapping:
        return CreatePagingMapping(inName, cMappingSize, PAGE_READWRITE | SEC_RESERVE);
    }
    return nullptr;
}

bool BreakStore(GTestSupport::OwnObjectStore& ioStore, Break inBreak)
{
    switch (inBreak) {
    case Break::NoRoom:
        return ioStore.TakeRoom();
    case Break::RoomForAHeaderOnly:
        return ioStore.TakeRoom(32768);  // the header's 16 KB, not the mapping's 64 KB
    case Break::NoFileLeft:
        return ioStore.TakeFiles();
    case Break::ReadOnly:
        return ioStore.SetReadOnly(true);
    }
    return false;
}

int Fail(const std::string& inWhat)
{
    std::fprintf(stderr, "%s\n", inWhat.c_str());
    return 1;
}

}  // namespace

// Breaks a store of its own as the case inArguments[0] (its index) says,
// creates the case's object in it, mends the store and creates it again.
// 0 when the object failed with the case's error, left the store as it was,
// and was made once the store was mended; 1 (with what went wrong on
// standard error) otherwise.
G_TEST_CHILD(CreateInABrokenObjectStore)
{
    const StoreCase& row = cStoreCases[std::stoul(inArguments.at(0))];
    GTestSupport::OwnObjectStore store(cStoreBytes, cStoreFiles);
    if (!store.WhyNot().empty()) {
        std::fprintf(stderr, "%s\n", store.WhyNot().c_str());
        return GTestSupport::cNoOwnObjectStore;
    }
    if (!BreakStore(store, row.StoreBreak))
        return Fail("the store could not be broken");
    uint64_t bytes = 0, files = 0;
    if (!store.GetFree(bytes, files))
        return Fail("the store's room cannot be told");

    const std::string name = std::string("Global\\") + row.Name;
    {
        OwnedHandle refused(Create(row.Made, name));
        const DWORD error = GetLastError();
        if (refused)
            return Fail("made in the broken store");
        if (error != row.Error)
            return Fail("error " + std::to_string(error) + " instead of " + std::to_string(row.Error));
    }
    uint64_t bytesAfter = 0, filesAfter = 0;
    if (!store.GetFree(bytesAfter, filesAfter) || bytesAfter != bytes || filesAfter != files)
        return Fail("the failed object kept " + std::to_string(bytes - bytesAfter) + " bytes and " +
                    std::to_string(files - filesAfter) + " files of the store");
    if (!store.Names().empty())
        return Fail("the failed object left " + store.Names().front());

    if (!store.SetReadOnly(false) || !store.GiveBack())
        return Fail("the store could not be mended");
    OwnedHandle made(Create(row.Made, name));
    if (!made || GetLastError() != ERROR_SUCCESS)
        return Fail("not made in the mended store: error " + std::to_string(GetLastError()));
    if (row.Made != Object::Mutex) {
        MappedView view(MapViewOfFile(made, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view.fBase)
            return Fail("no view of the mapping made in the mended store");
        view.Write(cMappingSize - 4, 1);
    }
    return 0;
}

class Win32ShimObjectStore : public testing::TestWithParam<size_t> {};

TEST_P(Win32ShimObjectStore, ACreationTheStoreCannotTakeFailsWithTheReason)
{
    const int result = GTestSupport::RunChild("CreateInABrokenObjectStore", {std::to_string(GetParam())});
    if (result == GTestSupport::cNoOwnObjectStore)
        GTEST_SKIP() << "the machine permits no mount namespace with an object store of a test's own";
    EXPECT_EQ(0, result) << "1: a wrong result (see the child's output); 135: the child died of SIGBUS";
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32ShimObjectStore, testing::Range<size_t>(0, std::size(cStoreCases)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(cStoreCases[inInfo.param].Name);
                         });

}  // namespace ObjectStoreTests
