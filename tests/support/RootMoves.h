// What another user of a shared root can do at every entry of it she can
// reach, as an ordinary user who runs the layer's programs and otherwise
// only reads files she may read and changes files and folders of her own:
// read-lock files, write, truncate or grow them, rename, link, change the
// modes of or remove her own entries, fill the folders she may write with
// entries, and use the root's object service as much as it lets her. The
// tests of several users (tests/shim/win32/KernelObjectUsersTest.cpp,
// tests/plugin/TwoUsersExportTest.cpp) make each move while the users'
// programs use their named objects, and expect what Windows gives them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace GTestSupport {

// One move. Apply runs in a process of the user's own that has entered the
// machine (EnterMachineAs): it makes the move at every entry of the root
// inRoot where it applies, tells in outDone what it did and what the system
// refused, a line each ("<path>: <what>"), and returns false when it could
// not go on. What the move holds (descriptors, locks, connections, the
// threads of a flood) lasts as long as the process. MustDo is a line that
// outDone holds once the move did what it is about (so that no row passes
// on a move that reached nothing).
struct RootMove {
    const char* Name;
    bool (*Apply)(const std::string& inRoot, std::string& outDone);
    const char* MustDo;
};

// Every move, in a stable order.
const std::vector<RootMove>& RootMoves();
// The move of that name; null when there is none.
const RootMove* FindRootMove(const std::string& inName);

// In a process of the mover's own that has entered the machine: makes the
// move at the root inRoot and, once it did what it is about (MustDo), makes
// the file inDone (a signal in a folder every user writes in), which holds
// what the move did, whole as soon as it exists. Otherwise the file is not
// made, and what the move did goes to standard error: no test run by root
// reads a file of the mover's to tell it. 0 once moved; 13: the move
// failed, 14: it reached nothing it is about.
int MakeMoveAndTell(const RootMove& inMove, const std::string& inRoot, const std::string& inDone);

// Starts a child that becomes the user inUser (her own session, umask
// 022) on the machine's root inRoot and makes the move there
// (MakeMoveAndTell, inDone its signal), keeping what it holds until it is
// ended. Its process id.
pid_t StartRootMove(const std::string& inRoot, uid_t inUser, const std::string& inMove, const std::string& inDone);

// How many entries the move that fills folders makes in all: many, yet few
// enough for a row's time (a million took 43 seconds where it was met).
constexpr int cManyEntries = 100000;

}  // namespace GTestSupport
