// The fresh folder a test program or a CTest entry works in (its root of
// the Windows layer, with a home of its own), shared by the test mains
// (TestRoot.h) and the entries' wrapper (RunInOwnFolders.cpp): where it may
// be made, how it is made, and how it goes however its program ends. Plain
// POSIX: the wrapper links nothing of the layer.
#pragma once

#include <string>

namespace GTestSupport {

// The folder below which roots are made, as the one rule judges it.
struct RootPlace {
    std::string Named;    // the folder as it was given (TMPDIR, or /tmp)
    std::string Folder;   // its real path where it passes, else empty
    std::string WhyNot;   // why it does not pass (the system's reason, or who could change it)
    bool Broken = false;  // it cannot be looked at (missing, not a folder): no fallback
};

// Judges a folder below which a root would be made, step by step from '/'
// along the path as given (each link's target as well): it passes where no
// user but root and the caller can change what it holds or any step of the
// way to it, so that no other user can move a root aside and put a link to
// elsewhere in its place: every folder on the way and the folder itself are
// root's or the caller's, none lets others (or a group, by its mode or its
// ACL's mask) write in it without the sticky bit, and each link on the way is
// root's or the caller's. With inForEveryUser (a program run by root whose
// tests let other users in) every user must pass through each folder too.
RootPlace JudgeRootPlace(const std::string& inFolder, bool inForEveryUser);

// The place for roots: TMPDIR where it is set and passes, else /tmp where it
// passes. A TMPDIR that cannot be looked at is not passed over (the caller
// says why); one that another user could change is. Folder is empty, with
// WhyNot, where neither passes.
RootPlace ChooseRootPlace(bool inForEveryUser);

// Makes "<inPlace>/<inStem>-XXXXXX" (mkdtemp, mode 0700) with its life
// lock (a file in it that this process holds locked as long as it lives),
// drive C:'s folder, and a home of its own (HOME and the XDG folders of
// settings, caches and data, and XDG_RUNTIME_DIR, each mode 0700), into
// which the environment is pointed: Qt and fontconfig keep what they keep
// for their user there, and Qt its runtime folder, which it would otherwise
// make in the temporary folder. Checks that it takes a file of the size
// tests write. Starts the root's cleaner, a process of its own (outside
// this one's process group, so Ctrl-C spares it) that removes the root when
// this process ends without removing it (Ctrl-C, SIGTERM, SIGHUP, a crash,
// SIGKILL, CTest's time-out). The root's path, or empty with outWhyNot
// (the system's reason) when it cannot be made; nothing is left then.
std::string MakeOwnRoot(const std::string& inPlace, const std::string& inStem, std::string& outWhyNot);

// Removes the root MakeOwnRoot made (at the program's end) and tells its
// cleaner that nothing is left to do.
void RemoveOwnRoot();

// Lets the programs this process starts hold the root's life lock and the
// cleaner's pipe too (a wrapper's program): the root then goes only once
// both ended, and no next run takes it for ended while one lives.
bool KeepOwnRootAcrossExec();

// Removes from the place the roots of the caller's own ended programs (test
// programs' and entries', "win32shim-test-*" and "win32shim-entry-*"): a
// root is ended when no process holds its life lock, which the kernel drops
// when its holder dies however it dies. A root made before roots had their
// lock is ended once it is an hour old. Only real folders of the caller's
// user are looked at, through descriptors, never following a link, and they
// are removed so (RemoveTree.h).
void RemoveEndedRoots(const std::string& inPlace);

}  // namespace GTestSupport
