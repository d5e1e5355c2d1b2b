// Plug-in registration: the implementation entries a plug-in declares, the
// plug-in object its GetPlugIn export returns, and the resource access that
// knows the plug-in's own file.
//
// A plug-in declares each implementation with a static ImplementationEntry;
// constructing an entry puts it at the head of the module's list, so the list
// holds the entries in the reverse order of their construction. The host
// connects the plug-in object to its services and asks it to hand every entry
// to the host's object model.
#pragma once

#include <cstddef>

#include "shim/host/HostServices.h"

// The create function gives the implementation as a pointer to the interface
// its boss answers (IStartupShutdownService*, IActionComponent*, ...), made
// with the runtime's operator new; the destroy function takes that pointer.
struct ImplementationEntry {
    typedef void* (*CreateFunction)(IPMUnknown* inBoss);  // null when allocation fails
    typedef void (*DestroyFunction)(void* inImplementation);  // null is ignored
    typedef size_t (*SizeFunction)();

    ImplementationEntry(ImplementationID inID, CreateFunction inCreate, DestroyFunction inDestroy,
                        SizeFunction inSize);
    ImplementationEntry(const ImplementationEntry&) = delete;
    ImplementationEntry& operator=(const ImplementationEntry&) = delete;

    ImplementationID fID;
    CreateFunction fCreate;
    DestroyFunction fDestroy;
    SizeFunction fSize;
    int32_t fReserved1 = 0;
    int32_t fReserved2 = 0;
    int32_t fReserved3 = 0;
    ImplementationEntry* fNext;

    // The module's list, most recently constructed entry first.
    static ImplementationEntry* GetFirst();

private:
    static ImplementationEntry* sFirst;
};

// The host's object model, as the plug-in object sees it at registration.
class IImplementationRegistry {
public:
    virtual void AddImplementation(const ImplementationEntry& inEntry) = 0;

protected:
    virtual ~IImplementationRegistry() = default;
};

class IPlugIn {
public:
    // Connects the module's SDK functions to the host's services.
    virtual bool16 Connect(IHostServices* inHost) = 0;                       // 0
    // Hands every entry of the list, in list order; returns their number.
    virtual int32_t RegisterImplementations(IImplementationRegistry* inRegistry) = 0;  // 1
    // The host is about to unload the plug-in.
    virtual void Disconnect() = 0;                                           // 2
    // The plug-in's own file, as its resource access recorded it when the
    // library was attached to the process (WResourceAccess).
    virtual PMString GetModuleFile() const = 0;                              // 3

protected:
    virtual ~IPlugIn() = default;
};

// The SDK's resource access: the plug-in's own file, recorded when the
// library is attached to the process.
class WResourceAccess {
public:
    static void SetModuleFile(const PMString& inPath) { ModuleFile() = inPath; }
    static const PMString& GetModuleFile() { return ModuleFile(); }

private:
    // Made on first use: the library records its file from a static
    // constructor of its own, which the link may run before the statics of
    // this code.
    static PMString& ModuleFile();
};

// The SDK's standard plug-in object.
class PlugIn : public IPlugIn {
public:
    bool16 Connect(IHostServices* inHost) override;
    int32_t RegisterImplementations(IImplementationRegistry* inRegistry) override;
    void Disconnect() override;
    PMString GetModuleFile() const override;

    // The module's one plug-in object.
    static PlugIn& GetInstance();

    WResourceAccess fResourceAccess;
};

// The SDK's export decoration of a plug-in's entry point.
#define PLUGIN_DECL extern "C" __attribute__((visibility("default")))
