// Start-up and shut-down of the framework as one unit, reference counted:
// any number of modules may start the framework; only the first Initialize
// sets everything up and only the matching last Finalize tears it down. Every
// higher layer calls this pair around its own.
#pragma once

#include <cstdint>

class GBasicFrameworkCoreLayer {
public:
    // A scope holder: starts the framework for its lifetime.
    GBasicFrameworkCoreLayer() { Initialize(); }
    ~GBasicFrameworkCoreLayer() { Finalize(); }
    GBasicFrameworkCoreLayer(const GBasicFrameworkCoreLayer&) {}
    GBasicFrameworkCoreLayer& operator=(const GBasicFrameworkCoreLayer&) { return *this; }

    // True when the framework was started already or the start-up sequence
    // completed; false when a platform step failed. A start-up that fails or
    // throws is rolled back: the count is restored, the steps already run are
    // undone, and the caller owes no Finalize.
    static bool Initialize();
    // Tears down with the call that brings the count to 0; every call then
    // gives the allocator's free lists back to the heap.
    static void Finalize();

    // Number of outstanding Initialize calls.
    static int32_t sInitialized;

    // Diagnostics: called with the name of each start-up and shut-down step
    // just before it runs. An exception thrown by the observer counts as the
    // step's own.
    typedef void (*StepObserver)(const char* inStepName);
    static void SetStepObserver(StepObserver inObserver);

private:
    static bool RunStartUp();
    static void RunShutDown(int32_t inStartedSteps, bool inRollingBack);
    static void InitializeSingletons();
    static void FinalizeSingletons();
    static void InitializeStrings();
    static void FinalizeStrings();
};

// Base of module registrars: two flags and two operations for derived
// registrars. No class of this library derives from it.
class GBasicRegistrarBase {
public:
    static void TestInitialize(GBasicRegistrarBase& ioRegistrar)
    {
        if (ioRegistrar.fFirstFlag)
            ioRegistrar.fSecondFlag = true;
    }

    bool GetFirstFlag() const { return fFirstFlag; }
    bool GetSecondFlag() const { return fSecondFlag; }

protected:
    explicit GBasicRegistrarBase(bool inFlag) : fFirstFlag(false), fSecondFlag(!inFlag) {}
    GBasicRegistrarBase(const GBasicRegistrarBase& inOther) = default;
    GBasicRegistrarBase& operator=(const GBasicRegistrarBase& inOther) = default;
    virtual ~GBasicRegistrarBase() = default;

    virtual void Register() = 0;
    virtual void UnRegister() = 0;

    bool fFirstFlag;
    bool fSecondFlag;
};
