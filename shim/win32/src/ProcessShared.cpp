// Objects shared by every copy of the layer in a process (ProcessShared.h).
#include "ProcessShared.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ProcFs.h"
#include "SystemHost.h"

namespace Win32Shim {

void* FindOrPublishShared(const char* inKind, void* (*inMake)(), void (*inDiscard)(void*))
{
    // The start time tells this process from an ended one of the same id
    // whose variable a child inherited.
    const std::string name = inKind + std::to_string(getpid()) + "_" + std::to_string(ProcFs::OwnStartTime());
    std::string published;
    if (!LayerVariable(name.c_str(), published)) {
        void* made = inMake();
        char address[32] = {};
        std::snprintf(address, sizeof(address), "%p", made);
        // Without overwriting: a copy that published first wins.
        setenv(name.c_str(), address, 0);
        if (!LayerVariable(name.c_str(), published) || published == address)
            return made;
        inDiscard(made);
    }
    void* address = nullptr;
    return std::sscanf(published.c_str(), "%p", &address) == 1 && address ? address : inMake();
}

}  // namespace Win32Shim
