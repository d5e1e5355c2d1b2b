#include "qtbridge/BasicFrameworkSafeInitializer.h"

#include <QMutex>
#include <QMutexLocker>

#include <exception>

#include "core/GBasicFrameworkCoreLayer.h"

namespace {

// One non-recursive mutex for every guard of the process.
QMutex& StartUpMutex()
{
    static QMutex sMutex;
    return sMutex;
}

}  // namespace

namespace Orlavex {

BasicFrameworkSafeInitializer::BasicFrameworkSafeInitializer() : initialized(false)
{
    QMutexLocker locker(&StartUpMutex());
    try {
        initialized = GBasicFrameworkCoreLayer::Initialize();
    } catch (...) {
        // A start-up that throws has been rolled back: no shut-down is owed,
        // and the users of the guard learn it from the flag.
        initialized = false;
    }
}

BasicFrameworkSafeInitializer::~BasicFrameworkSafeInitializer()
{
    QMutexLocker locker(&StartUpMutex());
    if (!initialized)
        return;
    try {
        GBasicFrameworkCoreLayer::Finalize();
    } catch (...) {
        std::terminate();
    }
}

}  // namespace Orlavex
