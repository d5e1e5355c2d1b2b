// The settings of the Windows layer changed for a scope (a test, a fixture,
// a child process) and put back at its end.
#pragma once

#include "shim/Win32Shim.h"

namespace GTestSupport {

// Keeps the layer's settings in force when made; puts them back on Restore
// and at the end of its life.
class ShimSettingsScope {
public:
    ShimSettingsScope() : fSaved(Win32Shim::GetSettings()), fEdited(fSaved) {}
    ~ShimSettingsScope() { Restore(); }
    ShimSettingsScope(const ShimSettingsScope&) = delete;
    ShimSettingsScope& operator=(const ShimSettingsScope&) = delete;

    // The settings as they were when the scope began.
    const Win32Shim::Settings& Saved() const { return fSaved; }
    // The copy to change and then Apply: the settings of the scope's start
    // (scope->Wow64 = true), or those in force when Edit is called.
    Win32Shim::Settings& operator*() { return fEdited; }
    Win32Shim::Settings* operator->() { return &fEdited; }
    // A copy of the settings in force, to change and then Apply.
    Win32Shim::Settings& Edit()
    {
        fEdited = Win32Shim::GetSettings();
        return fEdited;
    }
    void Apply() { Win32Shim::SetSettings(fEdited); }
    // Puts the saved settings back.
    void Restore() { Win32Shim::SetSettings(fSaved); }

private:
    Win32Shim::Settings fSaved;
    Win32Shim::Settings fEdited;
};

}  // namespace GTestSupport
