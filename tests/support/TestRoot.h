// A private root folder of the Windows layer for one test program, so test
// programs run side by side without sharing drives, registry or object names.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/HeldFolder.h"

namespace GTestSupport {

// The exit code of a test program that stopped before its first test
// because its private root could not be made.
constexpr int cNoPrivateRoot = 73;

// Makes a fresh root (MakeOwnRoot, OwnRoot.h) below the system's temporary
// folder (TMPDIR) where no user but root and the caller could change it or
// the way to it, else below /tmp (ChooseRootPlace), first removing the
// roots of the user's ended programs there; installs it in the layer's
// settings and exports it to child processes (the layer's settings, and
// the folder for their PrivateRootFolder), with a home of the program's own
// in it (HOME, and the XDG folders of settings, caches, data and the
// runtime folder), so that no library a test uses reads or writes the
// developer's. Called by the test main before the first test. A program
// run by root, whose tests let other users into the root, makes it where
// every user passes through too; the root itself is closed to others (mode
// 0700). The root goes at the program's end (RemovePrivateRoot), or by its
// cleaner when the program ends otherwise (Ctrl-C, a signal, a crash,
// CTest's time-out). Where the root cannot be made (the folder missing, not
// writable, full, out of files, or one that others could change with no
// other to take), says why and where on standard error and ends the
// program with cNoPrivateRoot: no test runs on the layer's default root,
// which holds the developer's own state, nor at '/'.
void InstallPrivateRoot();

// Whether a user who is neither the owner of the folder and of the folders
// above it nor in their groups may pass through each of them.
bool EveryUserReaches(const std::filesystem::path& inFolder);

// The folder in which a test puts what other users must reach: the
// system's temporary folder (TMPDIR) where it passes the rule of
// ChooseRootPlace (OwnRoot.h) for every user, else /tmp, since root's own
// TMPDIR may be closed to others (mode 0700, as pam_tmpdir makes it) and a
// TMPDIR of another user's is not root's to use. Empty when neither passes.
std::string TemporaryFolderForEveryUser();

// A folder made fresh (mkdtemp) in the program's root (in a child, in its
// parent's), "<root>/<inStem>-XXXXXX": the place for what a test makes,
// which no other user reaches and which goes with the root, however the
// program ends. std::system_error naming the folder where it cannot be made.
std::string FreshFolderInRoot(const std::string& inStem);

// The pattern "<root>/<inStem>-XXXXXX" of such a name, for a maker that
// takes a pattern and makes the folder or file itself (QTemporaryDir:
// RootTemporaryDir.h; mkstemp: CapturedOutput.h).
std::string FreshPatternInRoot(const std::string& inStem);

// The program's root opened to every user for a scope (mode 0755, then
// 0700 again once the last such scope ends) where the program runs as root,
// whose children alone become other users: what a test lays in it for a
// program it starts then lies where other users reach, as a program run by
// root asks of its TMPDIR. A test that leaves the root open fails the run,
// and the root is closed again (InstallRootOfTheTests, TestProcess.h). What other users put in it goes with the
// root (RemoveTree.h).
class RootOpenToEveryUser {
public:
    RootOpenToEveryUser();
    ~RootOpenToEveryUser();
    RootOpenToEveryUser(const RootOpenToEveryUser&) = delete;
    RootOpenToEveryUser& operator=(const RootOpenToEveryUser&) = delete;
};

// Closes the program's root to other users again, whatever scopes a test
// left alive, so that the next test's scopes open it anew: true where it
// was open.
bool CloseRootToEveryUser();

// A folder made fresh in the program's root for what other users must reach
// (a machine they share, a file of another user's), mode 0755, the root open
// to every user while it lives (RootOpenToEveryUser): a program run by root
// makes its root where every user reaches it. What the test does in it and
// in the folders it makes there goes through Held() (HeldFolder.h): other
// users may change what lies there. At the end of its life it goes with
// what other users put in it, their links not followed (RemoveTree.h).
class FolderForEveryUser {
public:
    // std::system_error where it cannot be made (FreshFolderInRoot).
    explicit FolderForEveryUser(const std::string& inStem);
    ~FolderForEveryUser();
    FolderForEveryUser(const FolderForEveryUser&) = delete;
    FolderForEveryUser& operator=(const FolderForEveryUser&) = delete;

    const std::string& Path() const { return fPath; }
    HeldFolder& Held() { return fHeld; }

private:
    const RootOpenToEveryUser fOpen;
    const std::string fPath;
    HeldFolder fHeld;
};

// In a child of a test program (the program re-run in a child mode): takes
// the root its parent exported as its PrivateRootFolder.
void AdoptParentsRoot();
// Removes the root made by InstallPrivateRoot (never a parent's), at the end
// of the program; its object service, started on demand, ends with it.
void RemovePrivateRoot();
// The root; in a child, its parent's. A process without one (a child whose
// parent exported none) gets std::logic_error, never a path at '/'.
const std::string& PrivateRootFolder();

// Why no program or library on the disk of the folder runs (a disk mounted
// noexec, as a TMPDIR may be, the private root with it); empty where they
// run. A test that starts or loads one from its root is skipped with it.
std::string WhyProgramsDoNotRunIn(const std::string& inFolder);

}  // namespace GTestSupport
