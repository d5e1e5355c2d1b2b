// The settings of the Windows layer changed for a scope (a test, a fixture,
// a child process) and put back at its end.
#pragma once

#include <cstdlib>
#include <string>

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

// The layer's wait for a lock that another user's programs may hold
// (Settings::SharedLockWait) shortened, in this process and in the programs
// it starts from now on (WIN32SHIM_SHARED_LOCK_WAIT), for tests whose
// holder keeps such a lock past any wait: each refusal then costs a second
// instead of the layer's whole wait. A program of the test's that takes the
// lock for a moment gets it well within that second; after a refusal the
// layer waits a tenth of it anyway.
class ShortSharedLockWait {
public:
    static constexpr DWORD cMilliseconds = 1000;

    ShortSharedLockWait()
    {
        const char* saved = std::getenv(cVariable);
        fHadVariable = saved != nullptr;
        if (saved)
            fSavedVariable = saved;
        setenv(cVariable, std::to_string(cMilliseconds).c_str(), 1);
        fSettings->SharedLockWait = cMilliseconds;
        fSettings.Apply();
    }
    ~ShortSharedLockWait()
    {
        if (fHadVariable)
            setenv(cVariable, fSavedVariable.c_str(), 1);
        else
            unsetenv(cVariable);
    }
    ShortSharedLockWait(const ShortSharedLockWait&) = delete;
    ShortSharedLockWait& operator=(const ShortSharedLockWait&) = delete;

private:
    static constexpr const char* cVariable = "WIN32SHIM_SHARED_LOCK_WAIT";
    ShimSettingsScope fSettings;
    bool fHadVariable = false;
    std::string fSavedVariable;
};

}  // namespace GTestSupport
