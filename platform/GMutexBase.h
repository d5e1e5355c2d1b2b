// The framework's in-process lock: a platform-neutral facade over its Windows
// implementation. Recursive: the holding thread may lock again and unlocks as
// many times.
#pragma once

template <class Imp>
class GMutexBase {
public:
    GMutexBase() = default;
    GMutexBase(const GMutexBase&) = delete;
    GMutexBase& operator=(const GMutexBase&) = delete;

    void Lock() { fImp.Lock(); }
    void Unlock() { fImp.Unlock(); }
    bool TryToLock() { return fImp.TryToLock(); }

private:
    Imp fImp;
};
