#include "platform/win32/PWin32DynamicLibLoaderImp.h"

#include <windows.h>

#include <string>

#include "core/GException.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"

PWin32DynamicLibLoaderImp::~PWin32DynamicLibLoaderImp() = default;

void* PWin32DynamicLibLoaderImp::LoadLibrary(const GPathName& inPath)
{
    // Reports failure by null only: a path that cannot even be converted
    // loads nothing.
    try {
        if (inPath.IsEmpty())
            return nullptr;
        const std::u16string apiPath = PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
        return LoadLibraryW(apiPath.c_str());
    } catch (const GException&) {
        return nullptr;
    }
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
