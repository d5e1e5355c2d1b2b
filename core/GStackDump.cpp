// The stack dump over the Windows stack walk (CaptureStackBackTrace) and the
// image-help library's module and symbol lookup.
//
// - Addresses are written with as many hexadecimal digits as a pointer has
//   (sixteen here).
// - The module label starts after the first backslash of the module's path.
// - Symbols are undecorated; a frame whose symbol the library cannot find
//   shows "<unknown symbol>".
#include "core/GStackDump.h"

#include <windows.h>
#include <dbghelp.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "io/GUTF8Encoding.h"
#include "platform/GMutexLocker.h"

namespace GStackDumpLocal {

enum {
    cMaxFrames = 1024,
    cMaxModuleLength = 94,
    cMaxSymbolLength = 126,
};

// Serialises the dumps of all threads (the image-help library is not
// thread-safe).
GMutex& DumpLock()
{
    static GMutex sLock;
    return sLock;
}

// The module label: the path from the character after its first separator
// (the whole path when it has none), cut, and "! "; or "<unknown module>".
std::string ModuleLabel(DWORD64 inAddress)
{
    IMAGEHLP_MODULEW64 module = {};
    module.SizeOfStruct = sizeof module;
    if (!SymGetModuleInfoW64(GetCurrentProcess(), inAddress, &module) || module.ImageName[0] == 0)
        return "<unknown module>";
    std::u16string path(module.ImageName);
    const std::u16string::size_type separator = path.find(u'\\');
    if (separator != std::u16string::npos)
        path.erase(0, separator + 1);
    char label[cMaxModuleLength * 4 + 1];
    const int length = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), label,
                                           sizeof label - 1, nullptr, nullptr);
    std::string text(label, length > 0 ? length : 0);
    if (text.size() > cMaxModuleLength)
        text.resize(cMaxModuleLength);
    return text + "! ";
}

// The symbol: its undecorated name with the distance from the symbol's start
// when not zero, cut; or "<unknown symbol>".
std::string SymbolLabel(DWORD64 inAddress, DWORD64 inCall)
{
    union {
        SYMBOL_INFO info;
        char room[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
    } symbol = {};
    symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol.info.MaxNameLen = MAX_SYM_NAME;
    DWORD64 displacement = 0;
    if (!SymFromAddr(GetCurrentProcess(), inCall, &displacement, &symbol.info))
        return "<unknown symbol>";
    std::string name(symbol.info.Name, symbol.info.NameLen);
    if (inAddress != symbol.info.Address) {
        char distance[48];
        std::snprintf(distance, sizeof distance, " + %" PRId64 " bytes",
                      static_cast<int64_t>(inAddress - symbol.info.Address));
        name += distance;
    }
    if (name.size() > cMaxSymbolLength)
        name.resize(cMaxSymbolLength);
    return name;
}

std::string FrameLine(void* inAddress)
{
    const DWORD64 address = reinterpret_cast<uintptr_t>(inAddress);
    // A frame's address is the return address, the instruction after the
    // call; the call itself lies one byte before it, and a call that ends a
    // function would otherwise be attributed to the next function.
    const DWORD64 call = address != 0 ? address - 1 : 0;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%16.16" PRIXPTR ": ", static_cast<uintptr_t>(address));
    return prefix + ModuleLabel(call) + SymbolLabel(address, call) + "\n";
}

}  // namespace GStackDumpLocal

GString GDebugSupport::GetStackDump()
{
    std::string text("=== begin stack dump ===\n");
    {
        GMutexLocker locker(GStackDumpLocal::DumpLock());
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
        if (SymInitialize(GetCurrentProcess(), nullptr, TRUE)) {
            void* frames[GStackDumpLocal::cMaxFrames];
            // The walk starts at this function, as the walk of the system did.
            const USHORT count = CaptureStackBackTrace(0, GStackDumpLocal::cMaxFrames, frames, nullptr);
            for (USHORT i = 0; i < count; ++i)
                text += GStackDumpLocal::FrameLine(frames[i]);
            SymCleanup(GetCurrentProcess());
        }
    }
    text += "=== end stack dump ===\n";

    // Module paths may hold any characters; the text is read as UTF-8 when
    // that encoding is installed.
    if (const GEncoding* utf8 = GUTF8Encoding::GetInstance())
        return GString(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int32_t>(text.size()), utf8);
    return GString(text.c_str());
}
