// Objects that every copy of the layer in one process shares. The host
// program and each plug-in library link a copy of the layer of their own,
// yet some state belongs to the process as it does on the system (the window
// list, the guard of the mapped views). The first copy that needs such an
// object makes it and publishes its address in the process's environment
// under a name with the process id and start time (a child process, which
// inherits the variable, is another process and makes its own); the later
// copies take it from there. The object lives to the end of the process, so
// a copy that is unloaded leaves it to the others.
#pragma once

namespace Win32Shim {

// The object published under inKind followed by the process's id and start
// time; made by inMake when none is, and discarded by inDiscard when another
// copy published one at the same moment.
void* FindOrPublishShared(const char* inKind, void* (*inMake)(), void (*inDiscard)(void*));

template <class T>
T* SharedByAllCopies(const char* inKind)
{
    return static_cast<T*>(FindOrPublishShared(
        inKind, []() -> void* { return new T(); }, [](void* inObject) { delete static_cast<T*>(inObject); }));
}

}  // namespace Win32Shim
