// COM initialisation as a counted per-thread state, class creation for the
// layer's own classes, and task memory.
#include "shim/Win32ShimSystem.h"

#include <cstdlib>
#include <mutex>

// {00000000-0000-0000-C000-000000000046}
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// File-local: the layer's sources are compiled together.
namespace ComState {

struct ThreadState {
    unsigned Count = 0;  // successful CoInitializeEx calls not yet undone
    DWORD Model = 0;     // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};

thread_local ThreadState tState;

struct ClassEntry {
    CLSID Class;
    Win32Shim::ComClassFactory Factory;
};

// The registered classes, in a table of a fixed size that takes no memory
// to fill: the layer's classes register while a program or a library
// starts, where a failure could not be caught. Constant-initialised, so it
// is there before any registration and stays through the program's exit.
const size_t cClassPlaces = 16;

struct Classes {
    std::mutex Lock;
    ClassEntry Entries[cClassPlaces] = {};  // a place without a factory is free
};

Classes& TheClasses()
{
    static Classes classes;
    return classes;
}

}  // namespace ComState

namespace Win32Shim {

bool RegisterComClass(REFCLSID inClass, ComClassFactory inFactory)
{
    ComState::Classes& classes = ComState::TheClasses();
    std::lock_guard<std::mutex> guard(classes.Lock);
    ComState::ClassEntry* free = nullptr;
    for (ComState::ClassEntry& entry : classes.Entries) {
        if (entry.Factory && entry.Class == inClass) {
            entry.Factory = inFactory;  // null removes it
            return true;
        }
        if (!entry.Factory && !free)
            free = &entry;
    }
    if (!inFactory)
        return true;
    if (!free)
        return false;
    *free = {inClass, inFactory};
    return true;
}

bool IsComInitializedOnThisThread()
{
    return ComState::tState.Count > 0;
}

}  // namespace Win32Shim

HRESULT WINAPI CoInitialize(LPVOID pvReserved)
{
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    const DWORD cKnown = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    if (pvReserved || (dwCoInit & ~cKnown))
        return E_INVALIDARG;
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    ComState::ThreadState& state = ComState::tState;
    if (state.Count > 0 && state.Model != model)
        return RPC_E_CHANGED_MODE;
    state.Model = model;
    return state.Count++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize()
{
    ComState::ThreadState& state = ComState::tState;
    if (state.Count > 0)
        --state.Count;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!Win32Shim::IsComInitializedOnThisThread())
        return CO_E_NOTINITIALIZED;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    Win32Shim::ComClassFactory factory = nullptr;
    {
        ComState::Classes& classes = ComState::TheClasses();
        std::lock_guard<std::mutex> guard(classes.Lock);
        for (const ComState::ClassEntry& entry : classes.Entries)
            if (entry.Factory && entry.Class == rclsid)
                factory = entry.Factory;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    return factory(riid, ppv);
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb)
{
    return std::malloc(cb ? cb : 1);
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
    return std::realloc(pv, cb ? cb : 1);
}

void WINAPI CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}
