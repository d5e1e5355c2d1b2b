// The Windows layer's settings of this process, changed for one scope and
// put back at its end, so that a test leaves the next one the settings it
// found.
#pragma once

#include "shim/Win32Shim.h"
#include "tests/support/ShimSettingsScope.h"

namespace SettingsTestSupport {

// Keeps the settings; a test changes its copy (scope->Wow64 = true) and
// applies it. The kept settings return at the end of the scope.
using SettingsScope = GTestSupport::ShimSettingsScope;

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
