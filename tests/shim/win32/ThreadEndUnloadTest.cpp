// Work at a thread's end of a library with its own copy of the layer (as a
// plug-in library has), unloaded while a thread that used it lives: the
// library goes at its last FreeLibrary, and the thread's end later runs none
// of its code.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <future>
#include <thread>

#include <windows.h>

#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"

namespace ThreadEndUnloadTests {

// 0, or what went wrong; a thread's end that calls into the unloaded library
// ends the child with a signal.
G_TEST_CHILD(ThreadEndAfterUnload)
{
    HMODULE library = LoadLibraryW(Win32Shim::ToWindowsPath(G_WINDOWS_LIBRARY_PATH).c_str());
    if (!library)
        return 10;
    typedef BOOL (*Impersonate)();
    Impersonate impersonate =
        reinterpret_cast<Impersonate>(reinterpret_cast<void*>(GetProcAddress(library, "GTestWindowsLibImpersonateSelf")));
    if (!impersonate)
        return 11;
    std::promise<BOOL> impersonated;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread thread([&impersonated, released, impersonate] {
        impersonated.set_value(impersonate());
        released.wait();
    });
    const bool madeAndUnloaded = impersonated.get_future().get() && FreeLibrary(library) &&
                                 !dlopen(G_WINDOWS_LIBRARY_PATH, RTLD_LAZY | RTLD_NOLOAD);
    release.set_value();
    thread.join();
    return madeAndUnloaded ? 0 : 12;  // 12: not impersonated, or the library stayed loaded
}

TEST(ThreadEndUnload, AThreadEndsWithoutTheLibraryUnloadedBeforeIt)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ThreadEndAfterUnload"));
}

}  // namespace ThreadEndUnloadTests
