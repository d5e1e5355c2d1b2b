// The host queries of the action component: the host's measurement unit, the
// shortcut registration, and the enabled tests of the two export actions.
// Every interface obtained is released before the function returns.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "shim/host/HostTypes.h"

class IActionManager;

// The framework's unit code of the host's horizontal measurement preference:
// points 0, picas 1, inches 2, millimetres 4, centimetres 3, anything else 0.
int32_t GetHostMeasurementUnit();
int32_t HostUnitToUnitCode(ClassID inHostUnit);

// The host application's action manager, with a reference the caller
// releases (hold it in an InterfacePtr); nullptr without a session or an
// application.
IActionManager* QueryApplicationActionManager();

// Registers the shortcut text ("Alt+Shift+E") for the action in the host's
// "DefaultContext"; nothing when the host lacks a manager on the way, or
// does not know the action (its startup service could not be made, so it
// never added it): no shortcut without its action.
void RegisterActionShortcut(ActionID inAction, const GString& inShortcut);

// The enabled test of the book action: open books, an active book, and
// documents in it.
bool HasActiveBookEntries();
// The enabled test of the document action: a front document.
bool HasFrontDocument();

