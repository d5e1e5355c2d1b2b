// The registry calls when an allocation fails inside them: each allocation
// of a call is failed in turn, in a child with a root of its own, in the
// machine's keys (kept by the root's owner, the child) and in the user's
// own. The call returns ERROR_NOT_ENOUGH_MEMORY or ERROR_OUTOFMEMORY, as a
// Windows call without memory does, and lets no exception out; it leaves no
// handle, descriptor or temporary file behind; what the process then reads
// is what a process that reads the files afresh reads (a change is made in
// both or in neither); and the same call made again succeeds.
//
// A call's allocations are counted in a call without failures; `./run.sh
// test` fails a sample of them (the first and the last ones, and a spread
// between), `./run.sh check` every one (tests/support/Sweeps.h).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Sweeps.h"
#include "tests/support/TestRoot.h"

namespace RegistryWithoutMemoryTests {

using namespace KernelTestSupport;
using HostRuntime::Attempts;

namespace {

// The keys the calls work in: Software\Swept of the user's keys and of the
// machine's, opened before the calls.
struct Keys {
    HKEY User = nullptr;
    HKEY Machine = nullptr;
};

// One registry call: Call makes it (the nth attempt of the sweep, to vary
// what it writes) and returns its result; Look (when given) reads what the
// call changes, as a small number, the same in every process that reads the
// same files; Undo (when given) undoes what a call that succeeded made, so
// that every attempt starts where the first did; Before (when given) runs
// before each attempt, without failures.
struct RegistryCall {
    const char* Name;
    std::function<LONG(const Keys& inKeys, uint64_t inNth)> Call;
    std::function<int()> Look;
    std::function<LONG(const Keys& inKeys)> Undo;
    std::function<void(const Keys& inKeys, uint64_t inNth)> Before = nullptr;
};

DWORD ReadCounter(HKEY inRoot)
{
    DWORD value = 0, size = sizeof value;
    return RegGetValueW(inRoot, u"Software\\Swept", u"Counter", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                   ERROR_SUCCESS
               ? value % 100 + 1
               : 0;
}

LONG SetCounter(HKEY inKey, uint64_t inNth)
{
    const DWORD value = static_cast<DWORD>(inNth);
    return RegSetValueExW(inKey, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// 1 when the user's key Software\Swept\Made is there, 2 when it is not.
int LookMade()
{
    HKEY made = nullptr;
    const LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Swept\\Made", 0, KEY_READ, &made);
    RegCloseKey(made);
    return result == ERROR_SUCCESS ? 1 : 2;
}

LONG MakeMade(const Keys& inKeys)
{
    HKEY made = nullptr;
    const LONG result =
        RegCreateKeyExW(inKeys.User, u"Made\\Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    RegCloseKey(made);
    return result;
}

// 1 when the user's value Software\Swept\Name is there, 2 when it is not.
int LookName()
{
    DWORD size = 0;
    return RegGetValueW(HKEY_CURRENT_USER, u"Software\\Swept", u"Name", RRF_RT_ANY, nullptr, nullptr, &size) ==
                   ERROR_SUCCESS
               ? 1
               : 2;
}

LONG SetName(const Keys& inKeys)
{
    static const char16_t cName[] = u"%USERNAME%'s";
    return RegSetValueExW(inKeys.User, u"Name", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(cName), sizeof cName);
}

// The result of inLook in a process that finds the hives again and reads
// their files (a fork of this one), or -1 when it could not run.
int LookAfresh(const std::function<int()>& inLook)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(inLook());
    return child < 0 ? -1 : GTestSupport::WaitChild(child);
}

const std::vector<RegistryCall>& Calls()
{
    static const std::vector<RegistryCall> cCalls = {
        {"SetValueInTheUsersKeys", [](const Keys& inKeys, uint64_t inNth) { return SetCounter(inKeys.User, inNth); },
         [] { return static_cast<int>(ReadCounter(HKEY_CURRENT_USER)); }, nullptr},
        {"SetValueInTheMachinesKeys",
         [](const Keys& inKeys, uint64_t inNth) { return SetCounter(inKeys.Machine, inNth); },
         [] { return static_cast<int>(ReadCounter(HKEY_LOCAL_MACHINE)); }, nullptr},
        {"SetStringValueA",
         [](const Keys& inKeys, uint64_t) {
             return RegSetValueExA(inKeys.User, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
         },
         nullptr, nullptr},
        {"CreateKey",
         [](const Keys&, uint64_t) {
             HKEY made = nullptr;
             const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Swept\\Made", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &made, nullptr);
             RegCloseKey(made);
             return result;
         },
         LookMade, [](const Keys& inKeys) { return RegDeleteTreeW(inKeys.User, u"Made"); }},
        {"DeleteTree", [](const Keys& inKeys, uint64_t) { return RegDeleteTreeW(inKeys.User, u"Made"); }, LookMade,
         MakeMade},
        {"DeleteValue", [](const Keys& inKeys, uint64_t) { return RegDeleteValueW(inKeys.User, u"Name"); }, LookName,
         SetName},
        {"QueryValueAnotherProcessChanged",
         [](const Keys& inKeys, uint64_t) {
             DWORD value = 0, size = sizeof value;
             return RegQueryValueExW(inKeys.User, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
         },
         nullptr, nullptr,
         // The file the process read is replaced: the call reads it anew.
         [](const Keys& inKeys, uint64_t inNth) {
             LookAfresh([&] { return static_cast<int>(SetCounter(inKeys.User, inNth)); });
         }},
        {"OpenKeyAndQueryValueA",
         [](const Keys&, uint64_t) {
             HKEY key = nullptr;
             LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                                         KEY_READ, &key);
             if (result == ERROR_SUCCESS) {
                 char text[64] = {};
                 DWORD size = sizeof text;
                 result =
                     RegQueryValueExA(key, "CurrentVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
                 RegCloseKey(key);
             }
             return result;
         },
         nullptr, nullptr},
        {"GetExpandedValue",
         [](const Keys&, uint64_t) {
             char16_t text[256] = {};
             DWORD size = sizeof text;
             return RegGetValueW(HKEY_CURRENT_USER, u"Software\\Swept", u"Name", RRF_RT_REG_SZ, nullptr, text, &size);
         },
         nullptr, nullptr},
        {"EnumKey",
         [](const Keys&, uint64_t) {
             char16_t name[256];
             DWORD length = 256;
             return RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         },
         nullptr, nullptr},
        {"EnumValue",
         [](const Keys& inKeys, uint64_t) {
             char16_t name[256];
             DWORD length = 256;
             BYTE data[256];
             DWORD size = sizeof data;
             return RegEnumValueW(inKeys.User, 0, name, &length, nullptr, nullptr, data, &size);
         },
         nullptr, nullptr},
        {"QueryInfoKey",
         [](const Keys& inKeys, uint64_t) {
             char16_t className[64];
             DWORD length = 64, subKeys = 0, values = 0;
             return RegQueryInfoKeyW(inKeys.Machine, className, &length, nullptr, &subKeys, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr);
         },
         nullptr, nullptr},
    };
    return cCalls;
}

// What the process holds (HeldState); a hive's file that the process keeps
// open counts as the same whether or not another process replaced it since.
std::vector<std::string> Held()
{
    std::vector<std::string> held = HeldState();
    const std::string replaced = " (deleted)";
    for (std::string& line : held)
        if (line.size() > replaced.size() &&
            line.compare(line.size() - replaced.size(), replaced.size(), replaced) == 0)
            line.resize(line.size() - replaced.size());
    std::sort(held.begin(), held.end());
    return held;
}

// The temporary files beside the hives.
std::vector<std::string> TemporaryFiles()
{
    std::vector<std::string> found;
    for (const std::string& hive : {Win32Shim::RegistryHiveFile(false), Win32Shim::RegistryHiveFile(true)}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(hive).parent_path(), error))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                found.push_back(entry.path().string());
    }
    return found;
}

}  // namespace

// Sweeps the call of the index of the first argument in a root of its own.
// Exit 0, or 1 with what went wrong on standard error.
G_TEST_CHILD(MakesARegistryCallUnderFailingAllocations)
{
    const RegistryCall& call = Calls().at(std::stoul(inArguments.at(0)));
    const std::string root = GTestSupport::FreshFolderInRoot("registry-memory");
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = root;
    settings.Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    std::filesystem::create_directory(root + "/drive_c");
    Win32Shim::SetSettings(settings);

    Keys keys;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Swept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &keys.User,
                        nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Swept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &keys.Machine,
                        nullptr) != ERROR_SUCCESS ||
        MakeMade(keys) != ERROR_SUCCESS || SetName(keys) != ERROR_SUCCESS)
        return 3;
    int wrong = 0;
    auto tell = [&](uint64_t inNth, const std::string& inWhat) {
        std::fprintf(stderr, "%s, allocation %llu: %s\n", call.Name, static_cast<unsigned long long>(inNth),
                     inWhat.c_str());
        ++wrong;
    };
    // Undoes what a call that succeeded made.
    auto undo = [&](uint64_t inNth) {
        if (call.Undo && call.Undo(keys) != ERROR_SUCCESS)
            tell(inNth, "cannot be undone");
    };
    if (call.Before)
        call.Before(keys, 0);
    if (call.Call(keys, 0) != ERROR_SUCCESS)
        tell(0, "fails without a failing allocation");
    undo(0);
    // The allocations of the call made where each attempt starts.
    if (call.Before)
        call.Before(keys, 0);
    HostRuntime::FailAllocationAt(0, Attempts::All);
    const LONG counted = call.Call(keys, 0);
    const uint64_t count = HostRuntime::GetAttemptsSince(Attempts::All);
    if (counted == ERROR_SUCCESS)
        undo(0);
    uint64_t failed = 0;
    std::vector<uint64_t> steps = GTestSupport::SweepSteps(count, 2, 4, 2);
    for (size_t step = 0; step < steps.size() && wrong < 4; ++step) {  // a few faults tell enough
        const uint64_t nth = steps[step];
        if (call.Before)
            call.Before(keys, nth);
        const std::vector<std::string> before = Held();
        HostRuntime::FailAllocationAt(nth, Attempts::All);
        LONG result = ERROR_SUCCESS;
        bool escaped = false;
        try {
            result = call.Call(keys, nth);
        } catch (...) {
            escaped = true;
        }
        const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        failed += escaped || result != ERROR_SUCCESS;
        if (escaped)
            tell(nth, "an exception left the call");
        else if (result != ERROR_SUCCESS && result != ERROR_NOT_ENOUGH_MEMORY && result != ERROR_OUTOFMEMORY)
            tell(nth, "failed with error " + std::to_string(result));
        const std::vector<std::string> after = Held();
        if (after != before)
            tell(nth, "what is held changed:" + Added(before, after, "+ ") + Added(after, before, "- "));
        for (const std::string& left : TemporaryFiles())
            tell(nth, "left " + left);
        if (call.Look && result != ERROR_SUCCESS) {
            const int seen = call.Look(), afresh = LookAfresh(call.Look);
            if (seen != afresh)
                tell(nth, "reads " + std::to_string(seen) + ", its files hold " + std::to_string(afresh));
        }
        if (result == ERROR_SUCCESS && !escaped)
            undo(nth);
        const LONG again = call.Call(keys, nth);
        if (again != ERROR_SUCCESS)
            tell(nth, "made again, it fails with error " + std::to_string(again));
        undo(nth);
        if (!reached)
            break;
        // A call may allocate more than the counted one did: on past the count.
        if (step + 1 == steps.size() && nth < 10000)
            steps.push_back(nth + 1);
    }
    if (failed == 0)
        tell(0, "no failed allocation failed the call");
    RegCloseKey(keys.User);
    RegCloseKey(keys.Machine);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return wrong == 0 ? 0 : 1;
}

class RegistryWithoutMemory : public testing::TestWithParam<size_t> {};

TEST_P(RegistryWithoutMemory, AFailedAllocationFailsTheCallAndLeavesNothingBehind)
{
    EXPECT_EQ(0, GTestSupport::RunChild("MakesARegistryCallUnderFailingAllocations", {std::to_string(GetParam())}));
}

INSTANTIATE_TEST_SUITE_P(Calls, RegistryWithoutMemory, testing::Range<size_t>(0, Calls().size()),
                         [](const testing::TestParamInfo<size_t>& inInfo) { return Calls()[inInfo.param].Name; });

}  // namespace RegistryWithoutMemoryTests
