// A scope object that starts the framework core on construction and stops it
// on destruction, both under one process-wide mutex, so that code on any
// thread can bracket its use of the framework.
#pragma once

namespace Orlavex {

class BasicFrameworkSafeInitializer {
public:
    BasicFrameworkSafeInitializer();
    // Stops the framework when the start-up succeeded. An exception out of
    // the shut-down ends the process.
    virtual ~BasicFrameworkSafeInitializer();

    BasicFrameworkSafeInitializer(const BasicFrameworkSafeInitializer&) = delete;
    BasicFrameworkSafeInitializer& operator=(const BasicFrameworkSafeInitializer&) = delete;

    // Whether the framework is available: false when its start-up failed or
    // threw (users then skip their framework-based steps).
    bool initialized;
};

}  // namespace Orlavex
