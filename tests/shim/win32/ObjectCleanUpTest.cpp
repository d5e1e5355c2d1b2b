// Named objects that another program's clean-up of the machine's shared
// memory meets while processes hold them: the files of the layer's objects
// are removed from /dev/shm, as removing its files or a logout's removal of
// a user's shared memory removes them. On Windows a named object lives while
// a handle to it is open, and no other program removes it: the name stays
// one object for every process, so a mutex one process owns is not owned by
// another that opens the name, and a mapping's data stays one. The layer's
// own clean-up removes what nobody holds: the file a killed process left
// goes when the next process starts using named objects, as the files of the
// machine's shared memory went when the machine restarted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace ObjectCleanUpTests {

using namespace KernelTestSupport;

struct ObjectKind {
    const char* Name;
    bool Mutex;  // else a mapping
};

void PrintTo(const ObjectKind& inKind, std::ostream* outStream)
{
    *outStream << inKind.Name;
}

namespace {

const uint32_t cHolderMark = 0x484F4C44;  // "HOLD"
const uint32_t cOpenerMark = 0x4F50454E;  // "OPEN"
const DWORD cMappingSize = 4096;

const ObjectKind cKinds[] = {{"Mutex", true}, {"Mapping", false}};

const ObjectKind& KindNamed(const std::string& inName)
{
    return inName == cKinds[0].Name ? cKinds[0] : cKinds[1];
}

}  // namespace

// Arguments: kind, name, ready file, release file. Makes the named object
// and holds it (owns the mutex; marks the mapping), makes the ready file, and
// once the release file exists lets go (releases the mutex; expects the
// opener's mark in the mapping). 0, or what went wrong.
G_TEST_CHILD(CleanUpHolder)
{
    const ObjectKind& kind = KindNamed(inArguments.at(0));
    const std::string& name = inArguments.at(1);
    if (kind.Mutex) {
        OwnedHandle mutex(CreateMutexW(nullptr, TRUE, Wide(name).c_str()));
        if (!mutex || GetLastError() != ERROR_SUCCESS)
            return 10;
        Touch(inArguments.at(2));
        if (!WaitForFile(inArguments.at(3)))
            return 11;
        return ReleaseMutex(mutex) ? 0 : 12;
    }
    OwnedHandle mapping(CreatePagingMapping(name, cMappingSize));
    if (!mapping || GetLastError() != ERROR_SUCCESS)
        return 10;
    MappedView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view.fBase)
        return 10;
    view.Write(0, cHolderMark);
    Touch(inArguments.at(2));
    if (!WaitForFile(inArguments.at(3)))
        return 11;
    return view.Read(4) == cOpenerMark ? 0 : 13;
}

// Arguments: kind, name. Opens the name, then creates it: both must reach
// the holder's object (the mutex owned elsewhere at a zero-time wait, the
// holder's mark in the mapping, where the opener leaves its own). 0; 1 when
// the name was not found, 2 when the mutex was owned here or the mapping
// held no mark, 3 when the creation made a new object, 4 when the created
// handle reached another; 9 for another failure.
G_TEST_CHILD(CleanUpOpener)
{
    const ObjectKind& kind = KindNamed(inArguments.at(0));
    const std::u16string name = Wide(inArguments.at(1));
    if (kind.Mutex) {
        OwnedHandle opened(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
        if (!opened)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 9;
        const DWORD taken = WaitForSingleObject(opened, 0);
        if (taken != WAIT_TIMEOUT)
            return taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED ? 2 : 9;
        OwnedHandle created(CreateMutexW(nullptr, FALSE, name.c_str()));
        if (!created)
            return 9;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 3;
        return WaitForSingleObject(created, 0) == WAIT_TIMEOUT ? 0 : 4;
    }
    OwnedHandle opened(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!opened)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 9;
    MappedView view(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view.fBase)
        return 9;
    if (view.Read(0) != cHolderMark)
        return 2;
    OwnedHandle created(CreatePagingMapping(inArguments.at(1), cMappingSize));
    if (!created)
        return 9;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return 3;
    MappedView createdView(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!createdView.fBase || createdView.Read(0) != cHolderMark)
        return 4;
    createdView.Write(4, cOpenerMark);
    return 0;
}

// Arguments: kind, name. Makes the named object and ends without closing it,
// as a killed process ends.
G_TEST_CHILD(CleanUpLeaver)
{
    const ObjectKind& kind = KindNamed(inArguments.at(0));
    const HANDLE made = kind.Mutex ? CreateMutexW(nullptr, TRUE, Wide(inArguments.at(1)).c_str())
                                   : CreatePagingMapping(inArguments.at(1), cMappingSize);
    if (!made)
        return 10;
    _exit(0);
}

// Arguments: a name. A process's first named object.
G_TEST_CHILD(CleanUpStarter)
{
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(inArguments.at(0)).c_str()));
    return mutex ? 0 : 10;
}

class Win32ShimObjectCleanUp : public testing::TestWithParam<ObjectKind> {};

// A child holds the object; the clean-up removes the layer's files from
// /dev/shm; another child's open and creation of the name reach the held
// object, and the holder sees what that child wrote.
TEST_P(Win32ShimObjectCleanUp, ANameStaysOneObjectWhileAProcessHoldsIt)
{
    const ObjectKind& kind = GetParam();
    for (const char* space : {"Global\\", "Local\\"}) {
        SCOPED_TRACE(space);
        const std::string name = space + UniqueName("CleanedUp");
        const std::string ready = SignalPath(UniqueName("ready")), release = SignalPath(UniqueName("release"));
        const pid_t holder = GTestSupport::StartChild("CleanUpHolder", {kind.Name, name, ready, release});
        GTestSupport::ChildScope scope({holder});
        ASSERT_TRUE(ReadyOrEnded(ready, holder)) << "the holder did not make the object";

        GTestSupport::CleanSharedMemory();
        EXPECT_EQ(0, GTestSupport::RunChild("CleanUpOpener", {kind.Name, name}))
            << "1: the name was not found, 2: the object was not the holder's, 3: the name was made anew, "
               "4: the created handle reached another object";
        Touch(release);
        EXPECT_EQ(0, GTestSupport::WaitChild(holder)) << "13: the holder's mapping did not see the opener's mark";
    }
}

// A killed process left the file of an object whose name nobody opens again
// (as a queue named after its process): the next process that starts using
// named objects removes it.
TEST_P(Win32ShimObjectCleanUp, WhatAKilledProcessLeftGoesWhenTheNextProcessStarts)
{
    const ObjectKind& kind = GetParam();
    const std::string name = "Global\\" + UniqueName("Left");
    ASSERT_EQ(0, GTestSupport::RunChild("CleanUpLeaver", {kind.Name, name}));
    const std::string file = Win32Shim::KernelObjectFile(Wide(name));
    ASSERT_TRUE(Exists(file)) << file;
    EXPECT_EQ(0, GTestSupport::RunChild("CleanUpStarter", {"Global\\" + UniqueName("Starter")}));
    EXPECT_FALSE(Exists(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Win32ShimObjectCleanUp, testing::ValuesIn(cKinds),
                         [](const testing::TestParamInfo<ObjectKind>& inInfo) { return inInfo.param.Name; });

}  // namespace ObjectCleanUpTests
