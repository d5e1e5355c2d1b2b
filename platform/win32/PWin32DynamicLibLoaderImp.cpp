#include "platform/win32/PWin32DynamicLibLoaderImp.h"

#include <windows.h>

PWin32DynamicLibLoaderImp::~PWin32DynamicLibLoaderImp() = default;

void* PWin32DynamicLibLoaderImp::LoadLibrary(const char16_t* inWin32APIPath)
{
    if (!inWin32APIPath)
        return nullptr;
    return LoadLibraryW(inWin32APIPath);
}

void* PWin32DynamicLibLoaderImp::GetLibraryFunction(void* const& inLibrary, const char* inName)
{
    if (!inLibrary || !inName)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(inLibrary), inName));
}

void PWin32DynamicLibLoaderImp::FreeLibrary(void* const inLibrary)
{
    if (inLibrary)
        ::FreeLibrary(static_cast<HMODULE>(inLibrary));
}
