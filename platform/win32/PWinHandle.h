// Ownership of a Windows handle: closed when its owner goes out of scope or is
// given another handle. PWinHandle closes kernel objects (files, processes,
// threads, events, mappings, snapshots, tokens) with CloseHandle;
// PWinFindHandle closes a FindFirstFileW search with FindClose.
//
// Neither null nor INVALID_HANDLE_VALUE is closed, so the result of any
// opening call can be stored as it comes. The handle is kept untyped (a
// HANDLE is a void*) so that classes holding one need no Windows header in
// theirs.
#pragma once

#include <cstdint>

template <class Closer>
class PWinScopedHandle {
public:
    explicit PWinScopedHandle(void* inHandle = nullptr) : fHandle(inHandle) {}
    ~PWinScopedHandle() { Close(); }
    PWinScopedHandle(const PWinScopedHandle&) = delete;
    PWinScopedHandle& operator=(const PWinScopedHandle&) = delete;

    void* Get() const { return fHandle; }
    // Neither null nor INVALID_HANDLE_VALUE.
    bool IsValid() const { return fHandle != nullptr && fHandle != InvalidValue(); }

    // Closes the handle held and takes the new one.
    void Reset(void* inHandle = nullptr)
    {
        Close();
        fHandle = inHandle;
    }
    // Gives the handle up unclosed; null is held afterwards.
    void* Release()
    {
        void* const handle = fHandle;
        fHandle = nullptr;
        return handle;
    }
    // Closes the handle now (null is held afterwards). False when the close
    // call failed (its error is the thread's last error); true when it
    // succeeded or no valid handle was held.
    bool Close()
    {
        void* const handle = Release();
        if (handle == nullptr || handle == InvalidValue())
            return true;
        return Closer::Close(handle);
    }

private:
    static void* InvalidValue() { return reinterpret_cast<void*>(static_cast<intptr_t>(-1)); }

    void* fHandle;
};

struct PWinHandleCloser {
    static bool Close(void* inHandle);  // CloseHandle
};
struct PWinFindHandleCloser {
    static bool Close(void* inHandle);  // FindClose
};

typedef PWinScopedHandle<PWinHandleCloser> PWinHandle;
typedef PWinScopedHandle<PWinFindHandleCloser> PWinFindHandle;
