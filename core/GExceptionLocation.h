// Error contexts: a GExceptionLocation is a scope object that puts a context
// ("Moving %1 to %2" with two paths, a path, a text or a message id) on the
// calling thread's context stack for the length of its scope. Every exception
// made meanwhile on that thread captures the innermost context's text.
//
// The scope object holds references, not copies: the referenced texts and
// paths must outlive it. Contexts never cross threads.
#pragma once

#include <cstdint>

#include "core/GFastAllocatable.h"
#include "core/GNonCopyable.h"
#include "core/GString.h"
#include "core/GThreadLocalTable.h"
#include "io/GLngString.h"

class GPathName;

// One entry of a context stack. Entries come from the framework allocator and
// are owned by the stack they are on.
class GExceptionContext : public GFastAllocatable, public GNonCopyable {
public:
    virtual ~GExceptionContext();
    // The context's text, rendered only when an exception is shown.
    virtual GLngString GetLngDescription() const = 0;

protected:
    GExceptionContext() = default;
};

class GExceptionLocation {
public:
    // The path in native form, literal and untranslated.
    explicit GExceptionLocation(const GPathName& inPath);
    // The text itself, literal and untranslated.
    explicit GExceptionLocation(const GString& inText);
    // The message of the id.
    explicit GExceptionLocation(int32_t inMessageID);
    // The message of the id with the native forms of the two paths as its
    // substitutions "%1" and "%2" ("Moving %1 to %2").
    GExceptionLocation(int32_t inMessageID, const GPathName& inFirstPath, const GPathName& inSecondPath);
    // A temporary would be gone while the scope still refers to it: such a
    // call does not compile.
    explicit GExceptionLocation(GPathName&& inPath) = delete;
    explicit GExceptionLocation(GString&& inText) = delete;
    GExceptionLocation(int32_t inMessageID, GPathName&& inFirstPath, const GPathName& inSecondPath) = delete;
    GExceptionLocation(int32_t inMessageID, const GPathName& inFirstPath, GPathName&& inSecondPath) = delete;
    GExceptionLocation(int32_t inMessageID, GPathName&& inFirstPath, GPathName&& inSecondPath) = delete;
    // Takes the calling thread's innermost context off its stack (nothing
    // when the stack is empty).
    ~GExceptionLocation();

    GExceptionLocation(const GExceptionLocation&) = delete;
    GExceptionLocation& operator=(const GExceptionLocation&) = delete;

    // The innermost context's text of the calling thread; an empty message
    // when it has none. Only the innermost context counts.
    static GLngString GetLngDescription();

protected:
    // Pushes nothing: a derived scope object pushes one context of its own
    // with PushContext, which the destructor takes off again.
    GExceptionLocation();

    // Puts the context on the calling thread's stack, which owns it from then
    // on; when that fails, the context is deleted and the failure passed on.
    static void PushContext(GExceptionContext* inContext);

    // Every thread's stack of contexts, innermost last. Tables are made on
    // first use and kept for the life of the process.
    static GThreadLocalTable<GExceptionContext*> sContextStack;
};
