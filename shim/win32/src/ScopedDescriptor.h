// A file descriptor closed when it goes out of scope, or handed on.
#pragma once

#include <unistd.h>

#include <utility>

namespace Win32Shim {

class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int inDescriptor = -1) : fDescriptor(inDescriptor) {}
    ~ScopedDescriptor() { Reset(); }
    ScopedDescriptor(ScopedDescriptor&& ioOther) noexcept : fDescriptor(ioOther.Release()) {}
    ScopedDescriptor& operator=(ScopedDescriptor&& ioOther) noexcept
    {
        if (this != &ioOther)
            Reset(ioOther.Release());
        return *this;
    }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

    int Get() const { return fDescriptor; }
    explicit operator bool() const { return fDescriptor >= 0; }
    // The descriptor, no longer closed here.
    int Release() { return std::exchange(fDescriptor, -1); }
    void Reset(int inDescriptor = -1)
    {
        if (fDescriptor >= 0)
            close(fDescriptor);
        fDescriptor = inDescriptor;
    }

private:
    int fDescriptor;
};

}  // namespace Win32Shim
