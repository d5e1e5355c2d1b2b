/*
 * Links the module's implementation entries into one list and passes them to the host on request.
 * Static entries join the list while the library loads; later the host connects its services and
 * has the plug-in object walk the list.
 */
#include "shim/host/PlugIn.h"

// Constant-initialised, so it is null before any entry's constructor runs, whatever the order of
// the source files.
ImplementationEntry* ImplementationEntry::sFirst = nullptr;

PMString& WResourceAccess::ModuleFile()
{
    static PMString sModuleFile;
    return sModuleFile;
}

ImplementationEntry::ImplementationEntry(ImplementationID inID, CreateFunction inCreate, DestroyFunction inDestroy,
                                         SizeFunction inSize)
    : fID(inID), fCreate(inCreate), fDestroy(inDestroy), fSize(inSize), fNext(sFirst)
{
    sFirst = this;
}

ImplementationEntry* ImplementationEntry::GetFirst()
{
    return sFirst;
}

bool16 PlugIn::Connect(IHostServices* inHost)
{
    if (!inHost)
        return kFalse;
    HostConnection::Connect(inHost);
    return kTrue;
}

int32_t PlugIn::RegisterImplementations(IImplementationRegistry* inRegistry)
{
    int32_t count = 0;
    // Without a registry nothing is handed over and the count stays 0.
    for (ImplementationEntry* entry = ImplementationEntry::GetFirst(); entry && inRegistry; entry = entry->fNext) {
        inRegistry->AddImplementation(*entry);
        ++count;
    }
    return count;
}

void PlugIn::Disconnect()
{
    HostConnection::Disconnect();
}

PMString PlugIn::GetModuleFile() const
{
    return WResourceAccess::GetModuleFile();
}

PlugIn& PlugIn::GetInstance()
{
    static PlugIn sPlugIn;
    return sPlugIn;
}
