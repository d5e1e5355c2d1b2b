// The plug-in's entry: its implementation list and the GetPlugIn export.
//
// The entries are made while the library's static data is initialised; each
// new entry goes to the head of the list, so the component's entry, made
// first, comes after the startup service's.
#include <new>

#include "plugin/GIDDQPActionComponent.h"
#include "plugin/GIDDQPModuleAttachment.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/host/GIDDQPStartupShutdown.h"
#include "shim/host/PlugIn.h"

namespace {

// The implementation as a pointer to the interface its boss answers; null
// when memory runs out, which the user is told of. (An action component
// whose start fails is handed over not started: GIDDQPActionComponent.)
template <class Implementation, class Interface>
void* CreateImplementation(IPMUnknown* inBoss)
{
    Implementation* implementation = nullptr;
    GIDDQPEdgeSupport::Guard([&] {
        implementation = new (std::nothrow) Implementation(inBoss);
        if (!implementation)
            throw std::bad_alloc();
    });
    return implementation ? static_cast<void*>(static_cast<Interface*>(implementation)) : nullptr;
}

template <class Implementation, class Interface>
void DestroyImplementation(void* inImplementation)
{
    if (inImplementation)
        delete static_cast<Implementation*>(static_cast<Interface*>(inImplementation));
}

template <class Implementation>
size_t ImplementationSize()
{
    return sizeof(Implementation);
}

ImplementationEntry sActionComponentEntry(kGIDDQPActionComponentImpl,
                                          &CreateImplementation<GIDDQPActionComponent, IActionComponent>,
                                          &DestroyImplementation<GIDDQPActionComponent, IActionComponent>,
                                          &ImplementationSize<GIDDQPActionComponent>);
ImplementationEntry sStartupShutdownEntry(kGIDDQPStartupShutdownImpl,
                                          &CreateImplementation<GIDDQPStartupShutdown, IStartupShutdownService>,
                                          &DestroyImplementation<GIDDQPStartupShutdown, IStartupShutdownService>,
                                          &ImplementationSize<GIDDQPStartupShutdown>);

}  // namespace

// A plug-in that cannot attach to the process (no memory for it, or its
// library's initialisation could not be finished) is not handed out: the
// host reports a failed load, and its next load tries again.
PLUGIN_DECL IPlugIn* GetPlugIn()
{
    if (!GIDDQPModuleAttachment::Attach())
        return nullptr;
    // A session of the host begins: its failed starts are its own to tell.
    GIDDQPEdgeSupport::ForgetFailedStart();
    return &PlugIn::GetInstance();
}
