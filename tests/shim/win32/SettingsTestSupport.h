// The Windows layer's settings of this process, changed for one scope and
// put back at its end, so that a test leaves the next one the settings it
// found.
#pragma once

#include "shim/Win32Shim.h"

namespace SettingsTestSupport {

// Keeps the settings; a test changes its copy (scope->Wow64 = true) and
// applies it. The kept settings return at the end of the scope.
class SettingsScope {
public:
    SettingsScope() : fSaved(Win32Shim::GetSettings()), fSettings(fSaved) {}
    ~SettingsScope() { Win32Shim::SetSettings(fSaved); }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    Win32Shim::Settings& operator*() { return fSettings; }
    Win32Shim::Settings* operator->() { return &fSettings; }
    void Apply() { Win32Shim::SetSettings(fSettings); }
    const Win32Shim::Settings& Saved() const { return fSaved; }

private:
    Win32Shim::Settings fSaved;
    Win32Shim::Settings fSettings;
};

// The settings with another administrator flag, for one scope.
class AdministratorSetting : public SettingsScope {
public:
    explicit AdministratorSetting(bool inAdministrator)
    {
        (*this)->UserIsAdmin = inAdministrator;
        Apply();
    }
};

}  // namespace SettingsTestSupport
