// The Windows platform layer's start-up and shut-down, reference counted.
//
// The first Initialize installs the Windows implementations of the framework's
// replaceable platform services, in this order: the platform encoding
// factory, the file-type implementation, the process information and the
// system information; it then sets the platform line end to CR LF and
// initialises COM on the calling thread as a single-threaded apartment. The
// matching last Finalize uninitialises COM (when the start-up initialised it)
// and removes the services in the order system information, process
// information, platform encoding factory, file-type implementation.
//
// The framework's start-up calls these under its own lock; nothing here locks.
#pragma once

#include <cstdint>

class PWinPlatformLayer {
public:
    // True: no step reports failure. A step that throws (only for want of
    // memory) undoes the steps before it and restores the count.
    static bool Initialize();
    // Tears down with the call that brings the count to 0; the count never
    // goes below 0.
    static void Finalize();

    // Number of Initialize calls not yet matched by Finalize.
    static int32_t sInitialized;

    // Diagnostics: called with the name of each start-up and shut-down step
    // just before it runs.
    typedef void (*StepObserver)(const char* inStepName);
    static void SetStepObserver(StepObserver inObserver);

private:
    static void RunShutDown(int32_t inStartedSteps);
};
