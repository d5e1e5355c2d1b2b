// GIDDQPStartupShutdown: the plug-in's startup service. When the host starts
// it adds the two export actions and their menu items, each only when the
// host does not know the action yet. Menu texts, enabled states and shortcuts
// come from the action component whenever the host asks for them.
#pragma once

#include "shim/host/HostInterfaces.h"

class GIDDQPStartupShutdown : public CPMUnknown<IStartupShutdownService> {
public:
    explicit GIDDQPStartupShutdown(IPMUnknown* inBoss);

    // For IID_ISTARTUPSHUTDOWN the boss itself with one more reference;
    // otherwise what the boss answers; null without a boss.
    IPMUnknown* QueryInterface(PMIID inInterface) const override;
    void Startup() override;
    void Shutdown() override;
};
