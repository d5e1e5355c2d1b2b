/*
 * Keeps a grid of checkable buttons in step with one stored position. SetPosition goes from value
 * to button, a click from button to value, and only the click emits the signal. Both first uncheck
 * every button, as the exclusive choice is made here by hand.
 */
#include "ui/GQUIPositionGrid.h"

#include <QGridLayout>
#include <QToolButton>

GQUIPositionGrid::GQUIPositionGrid(QWidget* inParent) : QWidget(inParent), fPosition(GPositionSupport::cMinXMinY)
{
    GQUIAnchorButtons::CreateButtons(fAnchorButtons, false);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    GQUIAnchorButtons::AddToLayout(fAnchorButtons, layout);
    setLayout(layout);
    // Must be the button of the position set in the initialiser list.
    fAnchorButtons[GQUIAnchorButtons::cBottomLeftButton]->setChecked(true);
    // Connected to clicked, which setChecked does not emit, so checking buttons from code never
    // re-enters the slot.
    for (QToolButton* button : fAnchorButtons)
        connect(button, &QToolButton::clicked, this, &GQUIPositionGrid::AnchorPointsChanged);
}

GQUIPositionGrid::~GQUIPositionGrid() = default;

void GQUIPositionGrid::SetPosition(int32_t inPosition)
{
    fPosition = inPosition;
    for (QToolButton* button : fAnchorButtons)
        button->setChecked(false);
    const int index = GQUIAnchorButtons::GetIndex(inPosition);
    if (index != GQUIAnchorButtons::cNoButton)
        fAnchorButtons[index]->setChecked(true);
}

void GQUIPositionGrid::AnchorPointsChanged()
{
    for (QToolButton* button : fAnchorButtons)
        button->setChecked(false);
    // A click toggles the checked button off; it is checked again, so the
    // grid always shows the anchor just picked.
    const int index = GQUIAnchorButtons::IndexOf(fAnchorButtons, sender());
    if (index == GQUIAnchorButtons::cNoButton)
        return;
    fAnchorButtons[index]->setChecked(true);
    fPosition = GQUIAnchorButtons::GetPosition(index);
    emit PositionGridChanged();
}
