// Runs a program of the build that a CTest entry starts outside a test
// program as the test programs run (TestRoot.h): in a root of its own, made
// fresh where no other user can change it (ChooseRootPlace, OwnRoot.h) and
// removed when the program ends, however it ends (its cleaner, or the next
// entry or test program of the same user). The root is the program's root
// of the Windows layer (WIN32SHIM_ROOT, drive C: in it) and holds a home of
// its own (HOME, the XDG folders of settings, caches and data, and the
// runtime folder), where Qt and fontconfig keep what they keep for their
// user. The exit code is the program's; 128 + the signal's number when
// Ctrl-C, SIGTERM or SIGHUP ended the run; 70 when no root can be made.
//
//   run_in_own_folders <program> [<argument>...]
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/OwnRoot.h"

namespace {

volatile sig_atomic_t sProgram = 0;
volatile sig_atomic_t sSignal = 0;

// Ctrl-C, CTest's end of the entry or a closed terminal: passed on to the
// program, whose end ends the run.
void PassOn(int inSignal)
{
    sSignal = inSignal;
    if (sProgram > 0)
        kill(sProgram, inSignal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [<argument>...]\n", argv[0]);
        return 64;
    }
    using namespace GTestSupport;
    const RootPlace place = ChooseRootPlace(false);
    std::string whyNot = place.WhyNot;
    std::string root;
    if (!place.Folder.empty()) {
        RemoveEndedRoots(place.Folder);
        root = MakeOwnRoot(place.Folder, "win32shim-entry", whyNot);
    }
    if (root.empty() || !KeepOwnRootAcrossExec()) {
        std::fprintf(stderr, "No folder of the entry's own can be made in %s: %s\n", place.Named.c_str(),
                     whyNot.c_str());
        RemoveOwnRoot();
        return 70;
    }
    setenv("WIN32SHIM_ROOT", root.c_str(), 1);
    struct sigaction passOn {};
    passOn.sa_handler = PassOn;
    sigemptyset(&passOn.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &passOn, nullptr);
    std::fflush(nullptr);
    const pid_t program = fork();
    if (program == 0) {
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "Cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    sProgram = program;
    if (sSignal != 0 && program > 0)
        kill(program, sSignal);
    int status = 0;
    int code = 127;
    if (program > 0) {
        pid_t waited = 0;
        do
            waited = waitpid(program, &status, 0);
        while (waited < 0 && errno == EINTR);
        code = waited < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    RemoveOwnRoot();
    return sSignal != 0 ? 128 + sSignal : code;
}
