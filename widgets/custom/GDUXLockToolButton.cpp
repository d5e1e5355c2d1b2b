/*
 * Shows a padlock that mirrors the button's checked state: closed when checked, open when not.
 * Qt's toggled signal drives SetToggleState, which swaps the picture and then the tool tip. The
 * constructor sets both itself, because toggled is not emitted for the initial unchecked state.
 */
#include "widgets/custom/GDUXLockToolButton.h"

#include "widgets/custom/GDUXIconBundle.h"

namespace {
const char* const cLockedIcon = ":/DUXIcons/Images/proj_lock.png";
const char* const cUnlockedIcon = ":/DUXIcons/Images/proj_unlock.png";
const char* const cStyle =
    "QToolButton:checked { border: 0; border-radius: 6px;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 #f6f7fa, stop: 1 #dadbde); }"
    "QToolButton { border: 0; border-radius: 6px;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 #f6f7fa, stop: 1 #dadbde); }"
    "QToolButton:pressed { border: 0; border-radius: 6px;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 #dadbde, stop: 1 #f6f7fa); }"
    "QToolButton:hover { border: 1px solid gray; border-radius: 6px; }";
}  // namespace

GDUXLockToolButton::GDUXLockToolButton(QWidget* inParent) : QToolButton(inParent)
{
    GDUXIconBundle::Register();
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setStyleSheet(cStyle);
    setMinimumSize(26, 26);
    SetPadlock(cUnlockedIcon);
    UpdateToolTip();
    connect(this, &QToolButton::toggled, this, &GDUXLockToolButton::SetToggleState);
}

GDUXLockToolButton::~GDUXLockToolButton() = default;

void GDUXLockToolButton::SetToggleState(bool inState)
{
    // The picture follows the argument and the tool tip follows isChecked(); they agree because
    // toggled is emitted after the checked state has changed.
    SetPadlock(inState ? cLockedIcon : cUnlockedIcon);
    UpdateToolTip();
}

void GDUXLockToolButton::SetPadlock(const QString& inPath)
{
    // Kept beside the icon for GetIconPath(), as a QIcon does not hand back its file name.
    fIconPath = inPath;
    QIcon padlock;
    // With one file in the icon, QIcon falls back to it for the other modes and states too.
    padlock.addFile(inPath, QSize(), QIcon::Active, QIcon::On);
    setIcon(padlock);
}

void GDUXLockToolButton::UpdateToolTip()
{
    static const QString sLocked = tr("Click to make changes for selected project.");
    static const QString sUnlocked = tr("Click to prevent further changes for selected project.");
    setToolTip(isChecked() ? sLocked : sUnlocked);
}
