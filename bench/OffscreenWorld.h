// The start of a benchmark program's world that runs widgets: a Windows root
// of the program's own and a Qt application on the offscreen platform (no
// display is needed). The application lives as long as the process, and so
// does the world made with Of.
#pragma once

#include <QApplication>

#include <cstdlib>

#include "tests/support/TestRoot.h"

namespace OffscreenWorld {

inline QApplication* Start(const char* inProgramName)
{
    GTestSupport::InstallPrivateRoot();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(inProgramName), nullptr};
    return new QApplication(argc, argv);
}

// The program's one world of the class, made at its first use; its End runs
// as the process ends (after the benchmarks, before static destruction).
template <class World>
World& Of()
{
    static World* const sWorld = [] {
        World* world = new World;
        std::atexit([] { Of<World>().End(); });
        return world;
    }();
    return *sWorld;
}

}  // namespace OffscreenWorld
