// The administrator's tool that makes the shared folders of a layer root
// (win32shim-share-root), run by root on a root that someone prepared
// badly, or another user tampered with, before it: a link or a file where
// a shared folder or drive C: goes, a root an ordinary user owns, a folder
// above the root that every user may write without the sticky bit, a
// registry folder of another user's or holding another user's lock. The
// tool refuses each, says why, and changes nothing, inside the root or
// outside it. What another user makes while the tool runs, after the tool
// looked at its place, is refused as well.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/OtherUsers.h"

namespace SharedRootToolTests {

namespace {

using GTestSupport::cFirstOtherUser;

// Every entry below the folder and the folder itself (links not entered,
// as other users may have put them there): its kind, owner and modes, and
// where a link leads.
std::map<std::string, std::string> Snapshot(const std::string& inFolder)
{
    std::map<std::string, std::string> entries;
    GTestSupport::ForEachEntryWithoutLinks(
        inFolder, [&](const std::string& inPath, const struct stat& inStatus, int inEntry) {
            std::string what = std::to_string(inStatus.st_uid) + " " + std::to_string(inStatus.st_mode);
            char target[PATH_MAX] = {};
            if (S_ISLNK(inStatus.st_mode) && readlinkat(inEntry, "", target, sizeof target - 1) >= 0)
                what += " -> " + std::string(target);
            entries[inPath] = what;
        });
    return entries;
}

// A folder of the given user's in the folder held, with the mode given.
bool MakeFolderOf(GTestSupport::HeldFolder& ioFolder, const std::string& inName, uid_t inUser, mode_t inMode)
{
    ioFolder.MakeFolder(inName, 0700);
    return ioFolder.SetOwnerOf(inName, inUser, inUser) && ioFolder.SetModeOf(inName, inMode);
}

// What was planted before the administrator runs the tool on a root whose
// shared folders are not made yet: the machine, its root; true once laid.
struct Plant {
    const char* Name;
    std::function<bool(const GTestSupport::SharedMachine& inMachine, const std::string& inRoot)> Lay;
    // Words of the tool's reason (besides the path it names).
    const char* Why;
    // The path the reason names, below the machine's folder ("" for the
    // folder itself).
    const char* Names;
};

void PrintTo(const Plant& inPlant, std::ostream* outStream)
{
    *outStream << inPlant.Name;
}

const Plant cPlants[] = {
    // Drive C:'s folder is a link to a folder of the other user's holding a
    // private folder "users": followed, the tool would give it to every user.
    // (The test, as root, lays what the other user would in the folders
    // every user may write in only through their descriptors, and the other
    // user's folders beside the root.)
    {"LinkedDriveC",
     [](const GTestSupport::SharedMachine& inMachine, const std::string& inRoot) {
         GTestSupport::HeldFolder machine(inMachine.Folder());
         if (!GTestSupport::RemoveTree(inRoot + "/drive_c"))
             return false;
         GTestSupport::HeldFolder elsewhere = machine.MakeFolder("c elsewhere", 0700);
         return MakeFolderOf(elsewhere, "users", cFirstOtherUser, 0700) &&
                machine.SetOwnerOf("c elsewhere", cFirstOtherUser, cFirstOtherUser) &&
                symlink(elsewhere.Path().c_str(), (inRoot + "/drive_c").c_str()) == 0;
     },
     "link", "/root/drive_c"},
    {"LinkedUsers",
     [](const GTestSupport::SharedMachine& inMachine, const std::string& inRoot) {
         GTestSupport::HeldFolder machine(inMachine.Folder());
         if (!MakeFolderOf(machine, "users elsewhere", cFirstOtherUser, 0700))
             return false;
         GTestSupport::HeldFolder(inRoot + "/drive_c").MakeLink(machine.PathOf("users elsewhere"), "Users");
         return true;
     },
     "link", "/root/drive_c/Users"},
    {"ProgramDataAFile",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         GTestSupport::HeldFolder drive(inRoot + "/drive_c");
         drive.WriteNew("ProgramData", "", 0644);
         return drive.SetOwnerOf("ProgramData", cFirstOtherUser, cFirstOtherUser);
     },
     "not a folder", "/root/drive_c/ProgramData"},
    // The root made by an ordinary user, who may move whatever it holds aside.
    {"RootOfAnotherUser",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         return GTestSupport::SetOwnerWithoutLinks(inRoot, cFirstOtherUser, cFirstOtherUser) &&
                GTestSupport::SetModeWithoutLinks(inRoot, 0755);
     },
     "belongs to", "/root"},
    // The folder that holds the root lets every user replace it.
    {"FolderAboveOpenToAll",
     [](const GTestSupport::SharedMachine& inMachine, const std::string&) {
         return GTestSupport::SetModeWithoutLinks(inMachine.Folder(), 0777);
     },
     "may replace", ""},
    // The folder of the machine's registry keys made first by another user,
    // with keys of that user's making: taken over, they would be every user's.
    {"RegistryOfAnotherUser",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         GTestSupport::HeldFolder root(inRoot);
         GTestSupport::HeldFolder registry = root.MakeFolder("registry", 0755);
         registry.WriteNew("hive.txt", "", 0644);
         return registry.SetOwnerOf("hive.txt", cFirstOtherUser, cFirstOtherUser) &&
                root.SetOwnerOf("registry", cFirstOtherUser, cFirstOtherUser);
     },
     "belongs to", "/root/registry"},
    {"LinkedRegistry",
     [](const GTestSupport::SharedMachine& inMachine, const std::string& inRoot) {
         GTestSupport::HeldFolder machine(inMachine.Folder());
         return MakeFolderOf(machine, "registry elsewhere", cFirstOtherUser, 0755) &&
                symlink(machine.PathOf("registry elsewhere").c_str(), (inRoot + "/registry").c_str()) == 0;
     },
     "link", "/root/registry"},
    // The administrator's folder, with a lock another user made in it while
    // others could write there: it would keep the administrator's changes out.
    {"AnotherUsersLockInTheRegistry",
     [](const GTestSupport::SharedMachine&, const std::string& inRoot) {
         const std::string lock = inRoot + "/registry/hive.lock";
         return GTestSupport::MakeFolderWithoutLinks((inRoot + "/registry"), 0755) &&
                close(open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)) == 0 &&
                GTestSupport::SetOwnerWithoutLinks(lock, cFirstOtherUser, cFirstOtherUser);
     },
     "not a file of the caller's", "/root/registry/hive.lock"},
};

class SharedRootToolTest : public testing::TestWithParam<Plant> {};

TEST_P(SharedRootToolTest, RefusesAndChangesNothing)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the tool runs as root beside another user: " << whyNot;
    GTestSupport::SharedMachine machine({cFirstOtherUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string root = machine.Root();
    // The administrator has made nothing in the root yet. (The service's
    // folder is another account's, and drive C:'s every user's: they go
    // without a link followed, RemoveTree.h.)
    for (const char* made : {"kernel", "registry", "drive_c/Users", "drive_c/ProgramData"})
        ASSERT_TRUE(GTestSupport::RemoveTree(root + "/" + made)) << made;
    ASSERT_TRUE(GetParam().Lay(machine, root));
    const std::map<std::string, std::string> before = Snapshot(machine.Folder());

    // The tool's words go to a file of the test's own beside the machine.
    const std::string errors = machine.Folder() + ".errors";
    const int code = GTestSupport::ShareRoot(root, 0, errors);
    std::ifstream file(errors);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(errors.c_str());
    EXPECT_EQ(1, code) << said;
    EXPECT_TRUE(before == Snapshot(machine.Folder())) << "the tool changed something; it said:\n" << said;
    EXPECT_NE(std::string::npos, said.find(machine.Folder() + GetParam().Names + ":")) << said;
    EXPECT_NE(std::string::npos, said.find(GetParam().Why)) << said;
}

INSTANTIATE_TEST_SUITE_P(Plants, SharedRootToolTest, testing::ValuesIn(cPlants),
                         [](const testing::TestParamInfo<Plant>& inInfo) { return inInfo.param.Name; });

// Runs the tool (as root) on the root, holding each of its opens of an entry
// of the root until it is answered, so that another user acts at a chosen
// step: inAct runs (once) when the tool first opens the entry inStep of the
// root. The tool's exit code, its words in outSaid; -3 when the machine
// holds no opens (no fanotify for this process).
int ShareRootActingAt(const std::string& inRoot, const std::string& inStep, const std::function<void()>& inAct,
                      std::string& outSaid)
{
    const int events = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (events < 0)
        return -3;
    if (fanotify_mark(events, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD | FAN_ONDIR, AT_FDCWD,
                      inRoot.c_str()) != 0) {
        close(events);
        return -3;
    }
    const std::string errors = inRoot + ".errors";
    std::atomic<bool> ended{false};
    int code = -1;
    std::thread tool([&] {
        code = GTestSupport::ShareRoot(inRoot, 0, errors);
        ended = true;
    });
    bool acted = false;
    // Every open is answered; past the deadline the tool goes on unheld.
    for (const GTestSupport::Deadline deadline; !ended && !deadline.Passed();) {
        pollfd ready{events, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0)
            continue;
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t got = read(events, buffer, sizeof buffer);
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            char path[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(event->fd);
            const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
            if (!acted && length > 0 && inRoot + "/" + inStep == path) {
                acted = true;
                inAct();
            }
            const fanotify_response allowed{event->fd, FAN_ALLOW};
            if (write(events, &allowed, sizeof allowed) != static_cast<ssize_t>(sizeof allowed))
                ADD_FAILURE() << "an open of the tool's was not answered";
            close(event->fd);
        }
    }
    close(events);
    tool.join();
    std::ifstream file(errors);
    outSaid.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::remove(errors.c_str());
    return acted ? code : -4;
}

// The administrator runs the tool on a root every user may make entries in
// (with the sticky bit), with no drive C: folder yet. The tool closes the
// root to other users' entries before it makes the kernel folder, so
// another user who tries to make drive C:'s folder meanwhile (which would
// be that user's to empty of every user's profiles, or a kernel folder of
// that user's, whose service would keep every user's objects) cannot: the
// tool makes drive C:'s folder itself.
TEST(SharedRootToolRace, ClosesTheRootToOtherUsersBeforeItMakesItsFolders)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "the tool runs as root beside another user: " << whyNot;
    GTestSupport::SharedMachine machine({cFirstOtherUser});
    ASSERT_FALSE(machine.Folder().empty());
    const std::string root = machine.Root(), drive = root + "/drive_c";
    ASSERT_EQ(0, GTestSupport::StopRootService(root));
    for (const std::string& made : {root + "/kernel", drive})
        ASSERT_TRUE(GTestSupport::RemoveTree(made));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(root, 01777));

    std::string said;
    const int code = ShareRootActingAt(
        root, "kernel",
        [&drive] {
            const pid_t other = fork();
            if (other == 0)
                _exit(GTestSupport::BecomeUser(cFirstOtherUser, 022) &&
                              GTestSupport::MakeFolderWithoutLinks(drive, 0755)
                          ? 0
                          : 1);
            EXPECT_EQ(1, GTestSupport::WaitChild(other)) << "the other user made drive C:'s folder";
        },
        said);
    if (code == -3)
        GTEST_SKIP() << "no fanotify here to hold the tool at a step";
    ASSERT_NE(-4, code) << "the tool never opened the kernel folder";
    EXPECT_EQ(0, code) << said;
    struct stat status {};
    ASSERT_TRUE(GTestSupport::StatusWithoutLinks(drive, status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0u, status.st_uid);
    ASSERT_TRUE(GTestSupport::StatusWithoutLinks(root, status));
    EXPECT_EQ(0u, status.st_mode & 0022) << "the root is open to other users' entries";
}

}  // namespace

}  // namespace SharedRootToolTests
