// GCallbackAssert: a replaceable handler of failed assertions. A module may
// install one process-wide instance (SetInstance) or offer a default that is
// used only when none was ever installed (SetDefaultInstance). The trace can
// also hold one (GTrace::SetAssertCallback). Nothing in the framework calls
// the handler itself; it is there for modules that report assertions.
//
// No lock: installed and used from the host's thread.
#pragma once

class GCodeLocation;

class GCallbackAssert {
public:
    GCallbackAssert() = default;
    virtual ~GCallbackAssert() = default;

    // Handles an assertion that failed with the text at the location; true
    // when the caller should go on as if it had not failed.
    virtual bool HandleAssert(const char* inText, const GCodeLocation& inLocation) = 0;

    // The installed handler, or null.
    static GCallbackAssert* GetInstance() { return sInstance; }
    // Marks that a handler was set, deletes the installed one and installs
    // the given one (may be null).
    static void SetInstance(GCallbackAssert* inInstance);
    // Installs the given handler as SetInstance does, but only when no
    // handler was ever set; otherwise deletes the given one.
    static void SetDefaultInstance(GCallbackAssert* inInstance);

private:
    GCallbackAssert(const GCallbackAssert&) = delete;
    GCallbackAssert& operator=(const GCallbackAssert&) = delete;

    static GCallbackAssert* sInstance;
    static bool sInstanceSet;
};
