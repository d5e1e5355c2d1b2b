/*
 * Answers the action component's questions to the host by walking from the session or the utils
 * boss to the interface that knows. A link that is tested and found missing ends the walk with a
 * plain answer (points, null, false, or no shortcut registered) instead of an error. Queried
 * interfaces sit in InterfacePtr, so the early returns release them too.
 */
#include "plugin/host/GIDDQPActionSupport.h"

#include "core/GUnitSupport.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

int32_t HostUnitToUnitCode(ClassID inHostUnit)
{
    switch (inHostUnit) {
    case kPointsBoss:
        return GUnitSupport::cPoints;
    case kPicasBoss:
        return GUnitSupport::cPicas;
    case kInchesBoss:
    // Decimal inches differ from inches only on the host's side; both give the one inch code.
    case kInchesDecimalBoss:
        return GUnitSupport::cInches;
    case kMillimetersBoss:
        return GUnitSupport::cMillimeters;
    case kCentimetersBoss:
        return GUnitSupport::cCentimeters;
    default:
        return GUnitSupport::cPoints;
    }
}

int32_t GetHostMeasurementUnit()
{
    ISession* session = GetExecutionContextSession();
    if (!session)
        return GUnitSupport::cPoints;
    // Held for the duration of the query, as the host expects.
    InterfacePtr<IPMUnknown> measurementSystem(session, IID_IMEASUREMENTSYSTEM);
    InterfacePtr<IUnitPreferences> preferences(
        static_cast<IUnitPreferences*>(QueryPreferences(IID_IUNITPREFERENCES, session->GetActiveContext())));
    // Without preferences 0 is passed, which takes the default branch and gives points.
    return HostUnitToUnitCode(preferences ? preferences->GetHorizontalUnit() : 0);
}

IActionManager* QueryApplicationActionManager()
{
    ISession* session = GetExecutionContextSession();
    if (!session)
        return nullptr;
    InterfacePtr<IApplication> application(session->QueryApplication());
    // The application is released on return, while the action manager's reference passes to the
    // caller.
    return application ? application->QueryActionManager() : nullptr;
}

void RegisterActionShortcut(ActionID inAction, const GString& inShortcut)
{
    InterfacePtr<IActionManager> actionManager(QueryApplicationActionManager());
    InterfacePtr<IShortcutManager> shortcutManager(actionManager.get(), IID_ISHORTCUTMANAGER);
    // The shortcut manager is queried from the action manager, so testing it first also covers a
    // missing action manager before that pointer is used.
    if (!shortcutManager || !actionManager->IsKnownAction(&inAction))
        return;
    InterfacePtr<IShortcutUtils> shortcutUtils(static_cast<IShortcutUtils*>(UtilsBoss::QueryUtils(IID_ISHORTCUTUTILS)));
    if (!shortcutUtils)
        return;
    PMString text;
    GStringToPMString(inShortcut, text);
    int16_t key = 0;
    int32_t modifiers = 0;
    int16_t flag = 0;
    shortcutUtils->ParseShortcutString(text, &key, &modifiers, &flag);
    shortcutManager->AddShortcut(inAction, PMString("DefaultContext"), &key, modifiers);
}

bool HasFrontDocument()
{
    InterfacePtr<ILayoutUIUtils> layoutUtils(static_cast<ILayoutUIUtils*>(UtilsBoss::QueryUtils(IID_ILAYOUTUIUTILS)));
    return layoutUtils && layoutUtils->GetFrontDocument() != nullptr;
}

bool HasActiveBookEntries()
{
    ISession* session = GetExecutionContextSession();
    if (!session)
        return false;
    InterfacePtr<IBookManager> bookManager(session, IID_IBOOKMANAGER);
    // The count is tested before an active book is asked for.
    if (!bookManager || bookManager->GetBookCount() <= 0)
        return false;
    IBook* book = bookManager->GetCurrentActiveBook();
    if (!book)
        return false;
    InterfacePtr<IBookContentMgr> contents(book, IID_IBOOKCONTENTMGR);
    // An open book without documents counts as nothing to export.
    return contents && contents->GetContentCount() > 0;
}
