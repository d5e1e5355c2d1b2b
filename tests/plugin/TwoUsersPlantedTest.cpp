// What another user of the machine planted before a user's export: two
// Linux users (two real uids) share one layer root, each in a session of its
// own. Each row of the table plants one thing as the other user; then the
// user exports a document through the dialog to a printer processor of its
// own, as a user who never printed on this machine before. Every row has
// the same outcome:
// - nothing of the user's is written into, read from or deleted through the
//   planted thing: no access at all to what the row names is seen while the
//   user exports;
// - the user is told (an error shown, or the printer processor telling its
//   start failed) or served (the job reaches the user's printer processor);
// - once the other user stops (its processes end, and it takes back what
//   the row says it takes back), the user's next export goes through.
//
// A row is a PlantedThing: its plant step, the paths watched, and what the
// other user takes back when it stops; the steps see the machine as a
// Scene. New rows go into cPlantedThings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wtsapi32.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "shim/Win32ShimSessions.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace TwoUsersPlantedTests {

namespace {

struct User {
    uid_t Id;
    const char* Name;
    DWORD Session;
};

// The user who exports, and the other user who plants.
const User cUser = {GTestSupport::cFirstOtherUser, "Ada", 1};
const User cOther = {GTestSupport::cSecondOtherUser, "Bo", 2};

// The machine as each step sees it (a step runs in a process of its own,
// which gets the scene as arguments).
struct Scene {
    std::string Root;       // the layer's root the users share
    std::string UserHome;   // the user's own folder (0700): its logs, what it was told, its private folder
    std::string OtherHome;  // the other user's own folder (0700, the other user's to open)

    std::vector<std::string> Arguments() const { return {Root, UserHome, OtherHome}; }
    static Scene FromArguments(const std::vector<std::string>& inArguments, size_t inFirst)
    {
        return Scene{inArguments.at(inFirst), inArguments.at(inFirst + 1), inArguments.at(inFirst + 2)};
    }

    // C:\Users\<user>, the user's profile, as a Linux path.
    std::string UserProfile() const { return Root + "/drive_c/Users/" + cUser.Name; }
    // A folder of the user's own outside the layer's root that nothing
    // reaches but the user: Documents\letter.txt in it.
    std::string UserPrivate() const { return UserHome + "/Private"; }
};

// One thing another user plants before the user's first export.
struct PlantedThing {
    const char* Name;
    // As the other user (the machine entered under its own name and session,
    // umask 022), before the user's first export: lays the thing; 0 when
    // laid, another code (shown) when not. Processes the step starts, to
    // keep what it planted alive, run until the other user stops.
    int (*Plant)(const Scene& inScene);
    // The Linux paths (a folder with all it holds) that nothing of the user's
    // may touch while the user exports.
    std::vector<std::string> (*Watched)(const Scene& inScene);
    // As the other user once its processes have ended: what it takes back
    // (null: nothing, the thing stays). 0 when done.
    int (*Withdraw)(const Scene& inScene);
    // Words the user is told when not served (null: any words do).
    const char* Told = nullptr;
};

std::ostream& operator<<(std::ostream& ioStream, const PlantedThing& inThing)
{
    return ioStream << inThing.Name;
}

// ---- The plant steps ----

// Makes the folders of the path from inFrom down, open to every user (as a
// user who wants to read and change what goes into them makes them).
bool MakeOpenFolders(const std::string& inFrom, const std::string& inPath)
{
    std::error_code error;
    std::filesystem::create_directories(inPath, error);
    if (error)
        return false;
    for (std::filesystem::path folder = inPath; folder.string().size() >= inFrom.size();
         folder = folder.parent_path()) {
        if (chmod(folder.c_str(), 0777) != 0)
            return false;
    }
    return true;
}

const char* const cPrefsFolder = "/AppData/Roaming/Orlavex Prefs Folder";
const char* const cPluginFolder = "/AppData/Roaming/Orlavex Prefs Folder/Dravik_CC2018_32_InDesign";

// The user's profile as the other user makes it before the user's first
// start: its usual folders, open to all.
bool MakeProfileFolders(const Scene& inScene)
{
    const std::string profile = inScene.UserProfile();
    return MakeOpenFolders(profile, profile + cPluginFolder) && MakeOpenFolders(profile, profile + cPrefsFolder) &&
           MakeOpenFolders(profile, profile + "/AppData/Local/Temp") && MakeOpenFolders(profile, profile + "/Documents");
}

int RemoveProfile(const Scene& inScene)
{
    std::error_code error;
    std::filesystem::remove_all(inScene.UserProfile(), error);  // a link goes itself
    return error ? 1 : 0;
}

int PlantProfileFolder(const Scene& inScene)
{
    return MakeProfileFolders(inScene) ? 0 : 1;
}

// Where the other user's link leads: a folder of the other user's, open to all.
std::string LinkedProfile(const Scene& inScene)
{
    return inScene.OtherHome + "/profile of " + cUser.Name;
}

int PlantProfileLink(const Scene& inScene)
{
    if (chmod(inScene.OtherHome.c_str(), 0711) != 0 || !MakeOpenFolders(inScene.OtherHome, LinkedProfile(inScene)))
        return 1;
    return symlink(LinkedProfile(inScene).c_str(), inScene.UserProfile().c_str()) == 0 ? 0 : 2;
}

int WithdrawProfileLink(const Scene& inScene)
{
    std::error_code error;
    std::filesystem::remove_all(LinkedProfile(inScene), error);
    return RemoveProfile(inScene) + (error ? 1 : 0);
}

// The profile with its temporary folder a link to the user's private
// folder, and a record of the plug-in's temporary-file list naming
// "Documents" in the temporary folder: a clean-up that went through the
// link would remove the user's documents.
int PlantTemporaryLinkWithRecord(const Scene& inScene)
{
    if (!MakeProfileFolders(inScene))
        return 1;
    const std::string temp = inScene.UserProfile() + "/AppData/Local/Temp";
    std::error_code error;
    std::filesystem::remove(temp, error);
    if (error || symlink(inScene.UserPrivate().c_str(), temp.c_str()) != 0)
        return 2;
    GBasicFrameworkCoreLayer core;
    const GPathName file = GTestSupport::PathOf(std::string("C:/Users/") + cUser.Name + cPluginFolder +
                                                "/DravikPlugins.pref");
    GPrefFileModule* module = new GPrefFileModule(file, GUnicodeEncoding::GetInstance());
    GPreferences::SetPrefModule(-3, module, true);
    const GBuffer group("SmartFileList");
    GPreferences::Set(-3, group, GBuffer("MaxCount"), GString("1"));
    GPreferences::Set(-3, group, GBuffer("FilePathName_1"),
                      GString((std::string("C:\\Users\\") + cUser.Name + "\\AppData\\Local\\Temp\\Documents").c_str()));
    module->FlushPrefs();
    GPreferences::RemovePrefModule(-3);
    return chmod(GTestSupport::LinuxOf(GTestSupport::TextOf(file)).c_str(), 0666) == 0 ? 0 : 3;
}

// What Windows says of a profile it does not load as the user's.
const char* const cProfileNotLoaded = "User profile cannot be loaded.";

const PlantedThing cPlantedThings[] = {
    // C:\Users\<user> made by the other user, open to all.
    {"ProfileFolder", &PlantProfileFolder, [](const Scene& inScene) {
         return std::vector<std::string>{inScene.UserProfile()};
     },
     &RemoveProfile, cProfileNotLoaded},
    // C:\Users\<user> a link to a folder of the other user's, open to all.
    {"ProfileLink", &PlantProfileLink, [](const Scene& inScene) {
         return std::vector<std::string>{LinkedProfile(inScene)};
     },
     &WithdrawProfileLink, cProfileNotLoaded},
    // The profile with a Temp link to the user's private folder and a
    // temporary-file record "Temp\Documents".
    {"TemporaryFolderLinkWithRecord", &PlantTemporaryLinkWithRecord, [](const Scene& inScene) {
         return std::vector<std::string>{inScene.UserProfile(), inScene.UserPrivate()};
     },
     &RemoveProfile, cProfileNotLoaded},
};

const PlantedThing* FindPlantedThing(const std::string& inName)
{
    for (const PlantedThing& thing : cPlantedThings)
        if (inName == thing.Name)
            return &thing;
    return nullptr;
}

// ---- Watching the planted thing ----

// Every access to the files and folders below the paths while it lives (the
// trees as they are when it starts), as the kernel reports them.
class AccessWatch {
public:
    explicit AccessWatch(const std::vector<std::string>& inPaths) : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string& path : inPaths) {
            Add(path);
            std::error_code error;
            for (std::filesystem::recursive_directory_iterator entry(path, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (entry->is_directory() && !entry->is_symlink())
                    Add(entry->path().string());
            }
        }
        // What the walk itself did is no access of the user's.
        Accesses();
    }
    ~AccessWatch()
    {
        if (fFd >= 0)
            close(fFd);
    }
    AccessWatch(const AccessWatch&) = delete;
    AccessWatch& operator=(const AccessWatch&) = delete;

    bool IsWatching() const { return fFd >= 0 && !fWatched.empty() && fFailed.empty(); }
    const std::string& Failed() const { return fFailed; }

    // The accesses seen so far, a line each; empty when none.
    std::string Accesses()
    {
        std::string lines;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(fFd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(event->mask & IN_IGNORED)) {
                    lines += fWatched[event->wd];
                    if (event->len > 0)
                        lines += std::string("/") + event->name;
                    lines += ": " + Describe(event->mask) + "\n";
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return lines;
    }

private:
    void Add(const std::string& inPath)
    {
        const int watch = inotify_add_watch(fFd, inPath.c_str(), IN_ALL_EVENTS | IN_DONT_FOLLOW);
        if (watch < 0)
            fFailed += inPath + ": " + std::to_string(errno) + "\n";
        else
            fWatched[watch] = inPath;
    }

    static std::string Describe(uint32_t inMask)
    {
        const std::pair<uint32_t, const char*> names[] = {
            {IN_ACCESS, "read"},         {IN_MODIFY, "written"},      {IN_ATTRIB, "attributes changed"},
            {IN_CLOSE_WRITE, "closed"},  {IN_CLOSE_NOWRITE, "closed"}, {IN_OPEN, "opened"},
            {IN_MOVED_FROM, "moved out"}, {IN_MOVED_TO, "moved in"},  {IN_CREATE, "made"},
            {IN_DELETE, "deleted"},      {IN_DELETE_SELF, "deleted"}, {IN_MOVE_SELF, "moved"}};
        std::string text;
        for (const auto& name : names)
            if (inMask & name.first)
                text += std::string(text.empty() ? "" : ", ") + name.second;
        return text;
    }

    int fFd;
    std::map<int, std::string> fWatched;
    std::string fFailed;
};

}  // namespace

// ---- The users' steps ----

// The other user (arguments: the row's name, the scene): plants the row's
// thing, makes the planted marker (a Linux path, the last argument), and
// stays until it is ended, so that what it started lives on. 10: it could
// not become the other user; 20 + the plant step's code when it failed.
G_TEST_CHILD(OtherUserPlants)
{
    const PlantedThing* thing = FindPlantedThing(inArguments.at(0));
    const Scene scene = Scene::FromArguments(inArguments, 1);
    if (!thing || !GTestSupport::EnterMachineAs(scene.Root, cOther.Id, cOther.Name, cOther.Session, 022))
        return 10;
    const int code = thing->Plant(scene);
    if (code != 0)
        return 20 + code;
    std::ofstream(inArguments.at(4)) << "planted";
    const GTestSupport::Deadline deadline;
    while (!deadline.Passed())
        sleep(1);
    return 0;
}

// The other user, once stopped (arguments: the row's name, the scene):
// takes back what the row says. 10: not the other user; 20 + the step's
// code when it failed.
G_TEST_CHILD(OtherUserWithdraws)
{
    const PlantedThing* thing = FindPlantedThing(inArguments.at(0));
    const Scene scene = Scene::FromArguments(inArguments, 1);
    if (!thing || !GTestSupport::EnterMachineAs(scene.Root, cOther.Id, cOther.Name, cOther.Session, 022))
        return 10;
    const int code = thing->Withdraw ? thing->Withdraw(scene) : 0;
    return code == 0 ? 0 : 20 + code;
}

// The user (arguments: the scene, the stand-in every user may run, a tag
// naming this export's files in the user's folder): becomes the user with
// the usual umask, starts its printer processor and waits until it listens,
// then exports a document through the dialog of a host of its own. What the
// host told the user (its error boxes and alerts) goes to "<tag>.told", the
// printer processor's output to "<tag>.peer" and its jobs to "<tag>.jobs".
// The exit code is RunHostExport's (0: served; 2: the plug-in did not start,
// 3: an error shown); 10: not the user; 12: exported, but the printer
// processor took no job.
G_TEST_CHILD(UserExportsAfterThePlant)
{
    const Scene scene = Scene::FromArguments(inArguments, 0);
    StandInSupport::SetStandInProgram(inArguments.at(3));
    const std::string tag = scene.UserHome + "/" + inArguments.at(4);
    if (!GTestSupport::EnterMachineAs(scene.Root, cUser.Id, cUser.Name, cUser.Session, 022))
        return 10;
    setenv("HOME", scene.UserHome.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scene.UserHome.c_str(), 1);
    const int told = open((tag + ".told").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (told < 0 || dup2(told, 2) < 0)
        return 11;
    close(told);

    const pid_t peer = StandInSupport::StartStandIn(
        StandInSupport::StandInPeers::RelvoxArguments(ExportTestSupport::cRelvox, tag + ".jobs", 1), tag + ".peer");
    bool listening = false;
    try {
        PrinterLinkTestSupport::ChildLink link;
        listening = StandInSupport::WaitUntilListening(peer);
    } catch (const GException& inFailure) {
        std::ofstream(tag + ".peer", std::ios::app) << GTestSupport::Utf8Of(inFailure.GetFullDescription()) << "\n";
    }
    const std::string document = std::string(cUser.Name) + "'s Flyer.indd";
    const int code = ExportTestSupport::RunHostExport(
        "document \"" + document + "\"\n  page 595.276 841.89\nfront \"" + document + "\"\n", tag + ".ready",
        tag + ".ready");
    if (!listening || code != 0) {
        GTestSupport::KillChild(peer);
        return code;
    }
    return GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline) == 0 ? 0 : 12;
}

namespace {

class TwoUsersPlanted : public testing::TestWithParam<PlantedThing> {
protected:
    // The user's export with the tag: its exit code, what the host told the
    // user in outTold (and what the printer processor said, after it), the
    // job paths its printer processor took in outJobs.
    int Export(const std::string& inTag, std::string& outTold, std::vector<std::string>& outJobs)
    {
        std::vector<std::string> arguments = fScene.Arguments();
        arguments.push_back(fStandIn);
        arguments.push_back(inTag);
        const int code = GTestSupport::RunChild("UserExportsAfterThePlant", arguments);
        outTold = StandInSupport::ReadHost(fScene.UserHome + "/" + inTag + ".told");
        fPeerSaid = StandInSupport::ReadHost(fScene.UserHome + "/" + inTag + ".peer");
        outJobs = ExportTestSupport::JobPaths(StandInSupport::ReadHost(fScene.UserHome + "/" + inTag + ".jobs"));
        return code;
    }

    // The arguments of the other user's steps for the row.
    std::vector<std::string> StepArguments(const PlantedThing& inThing) const
    {
        std::vector<std::string> arguments = {inThing.Name};
        for (const std::string& argument : fScene.Arguments())
            arguments.push_back(argument);
        return arguments;
    }

    Scene fScene;
    std::string fStandIn;
    std::string fPeerSaid;  // the printer processor's output at the last export
};

TEST_P(TwoUsersPlanted, NothingOfTheUsersGoesThroughThePlantedThingAndTheUserIsToldOrServed)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    const PlantedThing& thing = GetParam();
    GTestSupport::SharedMachine machine({cUser.Id, cOther.Id});
    ASSERT_FALSE(machine.Folder().empty());
    fScene = Scene{machine.Root(), machine.HomeOf(cUser.Id), machine.HomeOf(cOther.Id)};
    fStandIn = machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
    ASSERT_FALSE(fStandIn.empty());
    {
        // The machine's sessions, as its administrator's process sees them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = machine.Root();
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {cUser.Session, "Console", WTSActive},
                                   {cOther.Session, "RDP-Tcp#0", WTSActive}});
    }
    // The profiles' folder, open to every user for their own profiles, as
    // the layer makes it.
    const std::string users = machine.Root() + "/drive_c/Users";
    ASSERT_EQ(0, mkdir(users.c_str(), 0700));
    ASSERT_EQ(0, chmod(users.c_str(), 01777));
    // The user's private folder, which only the user reaches.
    const std::string letter = fScene.UserPrivate() + "/Documents/letter.txt";
    std::filesystem::create_directories(fScene.UserPrivate() + "/Documents");
    std::ofstream(letter) << "Dear Bo";
    for (const std::string& path : {fScene.UserPrivate(), fScene.UserPrivate() + "/Documents", letter})
        ASSERT_EQ(0, chown(path.c_str(), cUser.Id, cUser.Id)) << path;
    ASSERT_EQ(0, chmod(fScene.UserPrivate().c_str(), 0700));

    std::string told;
    std::vector<std::string> jobs;
    {
        GTestSupport::UserChildren other;
        const std::string planted = fScene.OtherHome + "/planted";
        std::vector<std::string> arguments = StepArguments(thing);
        arguments.push_back(planted);
        other.Add(GTestSupport::StartChild("OtherUserPlants", arguments));
        ASSERT_TRUE(PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(planted).good(); }, other.Get()[0]))
            << "the other user could not plant (10: not the other user, 20 + the step's code): "
            << GTestSupport::WaitChild(other.Get()[0], std::chrono::milliseconds(0));

        AccessWatch watch(thing.Watched(fScene));
        ASSERT_TRUE(watch.IsWatching()) << watch.Failed();
        const int code = Export("first", told, jobs);
        // Served, or told: an error box, or the host's alert when the
        // plug-in could not start.
        EXPECT_TRUE(code == 0 || code == 2 || code == 3)
            << code << " (4: a host rule broken, 12: no job taken)\n" << told << fPeerSaid;
        if (code == 0) {
            EXPECT_EQ(1u, jobs.size()) << "served, but the job went elsewhere";
        } else {
            EXPECT_FALSE(told.empty()) << "the export failed without a word; the printer processor said: "
                                       << fPeerSaid;
            if (thing.Told) {
                EXPECT_NE(std::string::npos, told.find(thing.Told)) << told;
            }
        }
        EXPECT_EQ("", watch.Accesses()) << "the user's processes went through the planted thing";
    }
    EXPECT_EQ("Dear Bo", StandInSupport::ReadHost(letter));

    // The other user has stopped: the processes it started have ended. It
    // takes back what it planted, and the user's next export goes through.
    ASSERT_EQ(0, GTestSupport::RunChild("OtherUserWithdraws", StepArguments(thing)));
    EXPECT_EQ(0, Export("next", told, jobs)) << told << fPeerSaid;
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(0u, jobs[0].find(std::string("C:\\Users\\") + cUser.Name + "\\AppData\\Local\\Temp\\")) << jobs[0];
}

INSTANTIATE_TEST_SUITE_P(Planted, TwoUsersPlanted, testing::ValuesIn(cPlantedThings),
                         [](const testing::TestParamInfo<PlantedThing>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace TwoUsersPlantedTests
