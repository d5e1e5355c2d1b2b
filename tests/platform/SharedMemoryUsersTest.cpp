// Shared-memory blocks of two users (two real uids sharing one layer root):
// a block meant to be the caller's own that another user made under its
// name first in the namespace every user shares, open to every user, is
// refused whichever way it is opened, and nothing of it is read or written;
// once that user's process has ended, the block is gone with it and the
// caller makes a block of its own under the name. (A name of a
// session's namespace is looked up only among the objects of that
// session's user: no other user's block is met there.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "core/GException.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PWin32KernelObjectException.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace SharedMemoryUsersTests {

namespace {

const char cPath[] = "Global\\";
const int32_t cPayload = 64;
const int32_t cMark = 0x4D61726B;

// The children's first arguments: the user and the machine's root.
bool EnterMachine(const std::vector<std::string>& inArguments)
{
    return GTestSupport::EnterMachineAs(inArguments.at(1), static_cast<uid_t>(std::stoul(inArguments.at(0))),
                                        "User" + inArguments.at(0), 1);
}

bool Exists(const std::string& inPath)
{
    return std::ifstream(inPath).good();
}

// The bytes of the mapping of the name in the root, as a reader of its
// own reads them; empty where it cannot be read.
std::string MappingBytes(const std::string& inRoot, const std::string& inName, size_t inLength)
{
    GTestSupport::ShimSettingsScope settings;
    settings->RootFolder = inRoot;
    settings.Apply();
    std::string bytes;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, inName.c_str());
    if (!mapping)
        return bytes;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, inLength)) {
        bytes.assign(static_cast<const char*>(view), inLength);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return bytes;
}

}  // namespace

// Makes the block of the id (third argument) for every user with the mark
// at offset 0, makes the ready file and keeps it until the end file exists.
G_TEST_CHILD(SMUserKeepsBlockForEveryUser)
{
    if (!EnterMachine(inArguments))
        return 10;
    IPCTestSupport::ChildFramework framework;
    bool created = false;
    GSharedMemory block(cPath, inArguments.at(2).c_str(), cPayload, created);
    if (!created)
        return 11;
    block.SetCursor(0);
    block.WriteLong(cMark);
    std::ofstream(inArguments.at(3)) << "ready";
    GTestSupport::WaitFor([&] { return Exists(inArguments.at(4)); });
    return 0;
}

// Opens the block of the id as its user's own, open-only and opening or
// creating: 0 when both are refused as access denied; 1 or 2 when the one or
// the other opened it; 3 for another failure. Then as a block of every user:
// 4 unless it opens and shows the other user's mark.
G_TEST_CHILD(SMUserOpensBlockAsItsOwn)
{
    if (!EnterMachine(inArguments))
        return 10;
    IPCTestSupport::ChildFramework framework;
    const GSharedMemoryAccess own(GSharedMemoryAccess::cCurrentUserOnly, 3);
    const std::string id = inArguments.at(2);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            bool created = false;
            if (attempt == 1)
                GSharedMemory block(cPath, id.c_str(), own);
            else
                GSharedMemory block(cPath, id.c_str(), cPayload, created, own);
            return attempt;
        } catch (const GException& inFailure) {
            if (!PWin32KernelObjectException::IsAccessDenied(inFailure))
                return 3;
        }
    }
    GSharedMemory shared(cPath, id.c_str());
    int32_t mark = 0;
    shared.SetCursor(0);
    shared.ReadLong(mark);
    return mark == cMark ? 0 : 4;
}

// Opens or creates the block of the id as its user's own: 0 when it made a
// new, empty block; 1 when it existed; 2 when it is refused; 3 when not empty.
G_TEST_CHILD(SMUserMakesOwnBlock)
{
    if (!EnterMachine(inArguments))
        return 10;
    IPCTestSupport::ChildFramework framework;
    try {
        bool created = false;
        GSharedMemory block(cPath, inArguments.at(2).c_str(), cPayload, created,
                            GSharedMemoryAccess(GSharedMemoryAccess::cCurrentUserOnly, 3));
        if (!created)
            return 1;
        int32_t mark = 0;
        block.SetCursor(0);
        block.ReadLong(mark);
        return mark == 0 ? 0 : 3;
    } catch (const GException&) {
        return 2;
    }
}

TEST(SharedMemoryUsers, AnotherUsersBlockUnderTheNameOfTheCallersOwnIsRefusedUntilItsProcessEnds)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    GTestSupport::SharedMachine machine({});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string id = "Own" + std::to_string(getpid());
    const std::string other = std::to_string(GTestSupport::cFirstOtherUser);
    const std::string user = std::to_string(GTestSupport::cSecondOtherUser);
    const std::string ready = machine.Signals() + "/ready", end = machine.Signals() + "/end";
    GTestSupport::UserChildren children;
    const pid_t keeper = GTestSupport::StartChild("SMUserKeepsBlockForEveryUser", {other, machine.Root(), id, ready, end});
    children.Add(keeper);
    ASSERT_TRUE(machine.WaitForSignal("ready", keeper));
    const std::string name = std::string(cPath) + "OrvShD" + id;
    const std::string bytes = MappingBytes(machine.Root(), name, cPayload);
    ASSERT_FALSE(bytes.empty());

    EXPECT_EQ(0, GTestSupport::RunChild("SMUserOpensBlockAsItsOwn", {user, machine.Root(), id}))
        << "1, 2: taken as the user's own (open, open or create), 3: another failure, 4: the shared block not read";
    EXPECT_TRUE(bytes == MappingBytes(machine.Root(), name, cPayload)) << "the other user's block was written";

    // Killed, the other user's process takes its block with it: it keeps the
    // user from nothing.
    GTestSupport::KillChild(keeper);
    EXPECT_EQ(0, GTestSupport::RunChild("SMUserMakesOwnBlock", {user, machine.Root(), id}))
        << "1: it existed, 2: refused, 3: not empty";
}

}  // namespace SharedMemoryUsersTests
