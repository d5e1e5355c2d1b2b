// A shared library with a copy of the layer of its own, linked in and kept
// local, as a plug-in library has: it reports what its copy's window
// functions see and acts through them, and maps views through its copy.
#include <windows.h>

#include <vector>

namespace {

BOOL CALLBACK Collect(HWND inWindow, LPARAM ioWindows)
{
    reinterpret_cast<std::vector<HWND>*>(ioWindows)->push_back(inWindow);
    return TRUE;
}

}  // namespace

extern "C" {

// The windows EnumWindows lists, at most inMax of them into outWindows; their number.
__attribute__((visibility("default"))) int GTestWindowsLibEnumWindows(HWND* outWindows, int inMax)
{
    std::vector<HWND> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    for (int index = 0; index < inMax && index < int(windows.size()); ++index)
        outWindows[index] = windows[index];
    return int(windows.size());
}

__attribute__((visibility("default"))) BOOL GTestWindowsLibEnableWindow(HWND inWindow, BOOL inEnable)
{
    return EnableWindow(inWindow, inEnable);
}

// A view of the whole paging-file mapping of that name, created with that
// size through this library's copy of the layer; null when it fails. The
// mapping lives while the view does.
__attribute__((visibility("default"))) void* GTestWindowsLibMapView(const char* inName, DWORD inSize)
{
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, inSize, inName);
    if (!mapping)
        return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    CloseHandle(mapping);
    return view;
}

__attribute__((visibility("default"))) BOOL GTestWindowsLibUnmapView(void* inView)
{
    return UnmapViewOfFile(inView);
}

// Impersonates the calling thread's own user through this library's copy of
// the layer, which notes the thread's end to drop the impersonation then.
__attribute__((visibility("default"))) BOOL GTestWindowsLibImpersonateSelf()
{
    return ImpersonateSelf(SecurityImpersonation);
}
}
