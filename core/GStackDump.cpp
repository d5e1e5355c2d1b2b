// The stack dump over the C library's backtrace and the dynamic linker's
// address lookup.
//
// Where this differs from the dump of the original platform, whose stack walk
// and symbol lookup came from the image-help library:
// - Addresses are 64 bits and are written with sixteen hexadecimal digits
//   instead of eight.
// - Module paths are the loaded objects' own file paths with '/' separators;
//   the label starts after the first separator, as it did after the first
//   backslash.
// - Symbols are those the dynamic linker can see (exported ones; functions of
//   a program linked without an export table show as "<unknown symbol>"),
//   demangled by the C++ runtime instead of undecorated.
// - There is no symbol library to load, so the "library not found" error
//   line cannot occur; a stack that cannot be read gives only the begin and
//   end lines.
#include "core/GStackDump.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <limits.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/GUTF8Encoding.h"
#include "platform/GMutexLocker.h"

namespace GStackDumpLocal {

enum {
    cMaxFrames = 1024,
    cMaxModuleLength = 94,
    cMaxSymbolLength = 126,
};

// Serialises the dumps of all threads.
GMutex& DumpLock()
{
    static GMutex sLock;
    return sLock;
}

// The module label: the path from the character after its first separator
// (the whole path when it has none), cut, and "! "; or "<unknown module>".
std::string ModuleLabel(const Dl_info& inInfo, bool inFound)
{
    if (!inFound || inInfo.dli_fname == nullptr || inInfo.dli_fname[0] == '\0')
        return "<unknown module>";
    // The program itself may be named as it was started, relative to the
    // working folder; its absolute path is used where it can be found.
    std::string path(inInfo.dli_fname);
    if (path[0] != '/') {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            path = resolved;
    }
    const std::string::size_type separator = path.find('/');
    std::string label(separator == std::string::npos ? path : path.substr(separator + 1));
    if (label.size() > cMaxModuleLength)
        label.resize(cMaxModuleLength);
    return label + "! ";
}

// The symbol: its demangled name (the stored name when it cannot be
// demangled), with the distance from the symbol's start when not zero, cut;
// or "<unknown symbol>".
std::string SymbolLabel(const Dl_info& inInfo, bool inFound, uintptr_t inAddress)
{
    if (!inFound || inInfo.dli_sname == nullptr || inInfo.dli_saddr == nullptr)
        return "<unknown symbol>";
    std::string name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(inInfo.dli_sname, nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr)
        name = demangled;
    else
        name = inInfo.dli_sname;
    std::free(demangled);

    const uintptr_t start = reinterpret_cast<uintptr_t>(inInfo.dli_saddr);
    if (inAddress != start) {
        char displacement[48];
        std::snprintf(displacement, sizeof displacement, " + %" PRIdPTR " bytes",
                      static_cast<intptr_t>(inAddress - start));
        name += displacement;
    }
    if (name.size() > cMaxSymbolLength)
        name.resize(cMaxSymbolLength);
    return name;
}

std::string FrameLine(void* inAddress)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(inAddress);
    // A frame's address is the return address, the instruction after the
    // call; the call itself lies one byte before it, and a call that ends a
    // function would otherwise be attributed to the next function.
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    const bool found = address != 0 && dladdr(reinterpret_cast<void*>(address - 1), &info) != 0;

    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%16.16" PRIXPTR ": ", address);
    return prefix + ModuleLabel(info, found) + SymbolLabel(info, found, address) + "\n";
}

}  // namespace GStackDumpLocal

GString GDebugSupport::GetStackDump()
{
    std::string text("=== begin stack dump ===\n");
    {
        GMutexLocker locker(GStackDumpLocal::DumpLock());
        void* frames[GStackDumpLocal::cMaxFrames];
        const int count = backtrace(frames, GStackDumpLocal::cMaxFrames);
        for (int i = 0; i < count; ++i)
            text += GStackDumpLocal::FrameLine(frames[i]);
    }
    text += "=== end stack dump ===\n";

    // Module paths may hold any characters; the text is read as UTF-8 when
    // that encoding is installed.
    if (const GEncoding* utf8 = GUTF8Encoding::GetInstance())
        return GString(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int32_t>(text.size()), utf8);
    return GString(text.c_str());
}
