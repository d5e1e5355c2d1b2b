/*
 * Edits a rectangle through X, Y, W and H entries that are read relative to the checked anchor.
 * ShowRect turns a rectangle into entry values with signals blocked; TakeRectFromEntries does the
 * reverse and rebuilds fRect. A user's edit arrives through an entry's ValueChanged, has the other
 * size adjusted first if the lock is on, and ends in RectChanged, which emits PositionGridChanged.
 * Picking another anchor or calling SetRect only refreshes the entries, so neither emits.
 */
#include "ui/GQUIEditPositionGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>

#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUIPreferenceBridge.h"
#include "ui/GQUIUnitSpinBox.h"

namespace {

const int cEditGridEntryMaximumWidth = 100;

QLabel* MakeEditGridLabel(int32_t inStringID)
{
    return new QLabel(GQStringSupport::StringIDToQString(inStringID));
}

GQUIUnitSpinBox* MakeEditGridEntry(double inMinimum)
{
    // Made without a parent, like the labels; setLayout in the constructor makes the grid their
    // parent and so their owner.
    auto* entry = new GQUIUnitSpinBox;
    // X and Y pass 0.0, which means no minimum of their own: they keep the spin box's default
    // lower bound.
    if (inMinimum > 0.0)
        entry->setMinimum(inMinimum);
    entry->setMaximumWidth(cEditGridEntryMaximumWidth);
    return entry;
}

// Sets the entry's value without letting it report the change.
void SetEntryQuietly(GQUIUnitSpinBox* ioEntry, double inValue)
{
    GBQCSignalBlocker blocker(ioEntry);
    ioEntry->forceValue(inValue);
}

}  // namespace

GQUIEditPositionGrid::GQUIEditPositionGrid(QWidget* inParent)
    : QWidget(inParent), fRect(0, 0, 0, 0), fLastWidth(0.0), fLastHeight(0.0)
{
    fXLabel = MakeEditGridLabel(cXLabelText);
    fYLabel = MakeEditGridLabel(cYLabelText);
    fWidthLabel = MakeEditGridLabel(cWidthLabelText);
    fHeightLabel = MakeEditGridLabel(cHeightLabelText);
    fSizeLabel = MakeEditGridLabel(cSizeLabelText);
    fAnchorLabel = MakeEditGridLabel(cAnchorLabelText);

    GQUIAnchorButtons::CreateButtons(fAnchorButtons, true);
    for (QToolButton* button : fAnchorButtons)
        button->setFocusPolicy(Qt::ClickFocus);

    fXEntry = MakeEditGridEntry(0.0);
    fWidthEntry = MakeEditGridEntry(cMinimumSize);
    fYEntry = MakeEditGridEntry(0.0);
    fHeightEntry = MakeEditGridEntry(cMinimumSize);

    fLockButton = GQUIAnchorButtons::CreatePictureButton(QStringLiteral("Tix_Unlock20x20.png"),
                                                         QStringLiteral("Tix_Lock20x20.png"), true);
    // Set before clicked is connected, so restoring the stored state does not write it back to the
    // preferences.
    fLockButton->setChecked(GQUIPreferenceBridge::GetInstance()->fPositionGridLocked);

    auto* anchors = new QGridLayout;
    anchors->setSpacing(0);
    anchors->setContentsMargins(0, 0, 0, 0);
    GQUIAnchorButtons::AddToLayout(fAnchorButtons, anchors);

    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fAnchorLabel, 0, 0, 1, 2);
    // Held together at its own size: stretched over the two rows of entries,
    // the anchors would part into three bars.
    layout->addLayout(anchors, 1, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(fXLabel, 1, 1);
    layout->addWidget(fYLabel, 2, 1);
    layout->addWidget(fXEntry, 1, 2);
    layout->addWidget(fYEntry, 2, 2);
    layout->addItem(new QSpacerItem(30, 1, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 3);
    layout->addWidget(fSizeLabel, 0, 5);
    layout->addWidget(fWidthLabel, 1, 4);
    layout->addWidget(fHeightLabel, 2, 4);
    layout->addWidget(fWidthEntry, 1, 5);
    layout->addWidget(fHeightEntry, 2, 5);
    layout->addWidget(fLockButton, 1, 6, 2, 1);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 7);
    // The empty last column takes all spare width, which keeps the entries together at the left
    // when the grid is widened.
    layout->setColumnStretch(7, 1);
    setLayout(layout);

    fAnchorButtons[GQUIAnchorButtons::cBottomLeftButton]->setChecked(true);

    connect(fXEntry, &GQUIUnitSpinBox::ValueChanged, this, &GQUIEditPositionGrid::RectChanged);
    connect(fYEntry, &GQUIUnitSpinBox::ValueChanged, this, &GQUIEditPositionGrid::RectChanged);
    connect(fWidthEntry, &GQUIUnitSpinBox::ValueChanged, this, &GQUIEditPositionGrid::SizeXChanged);
    connect(fHeightEntry, &GQUIUnitSpinBox::ValueChanged, this, &GQUIEditPositionGrid::SizeYChanged);
    // LockChanged writes a preference, so it runs through Guard: an exception from it is told to
    // the user and does not pass into Qt's event loop.
    connect(fLockButton, &QToolButton::clicked, this,
            GQUIEdgeSupport::Guarded(this, &GQUIEditPositionGrid::LockChanged));
    // QToolButton emits clicked for a click but not for setChecked, so checking an anchor from
    // code does not bring up AnchorPointsChanged.
    for (QToolButton* button : fAnchorButtons)
        connect(button, &QToolButton::clicked, this, &GQUIEditPositionGrid::AnchorPointsChanged);
}

GQUIEditPositionGrid::~GQUIEditPositionGrid() = default;

void GQUIEditPositionGrid::ShowRect(const GRectBase<double>& inRect)
{
    // The index runs row by row from the top left, so 4 is the centre (column 1, row 1). A
    // rectangle from (10, 20) to (110, 70) then shows X 60, Y 45, W 100, H 50.
    const int anchor = GQUIAnchorButtons::GetCheckedIndex(fAnchorButtons);
    const int column = anchor % 3;
    const int row = anchor / 3;  // 3 when no anchor is checked
    if (column == 0)
        SetEntryQuietly(fXEntry, inRect.GetMinX());
    else if (column == 1)
        SetEntryQuietly(fXEntry, (inRect.GetMinX() + inRect.GetMaxX()) * 0.5);
    else
        SetEntryQuietly(fXEntry, inRect.GetMaxX());
    if (row == 0)
        SetEntryQuietly(fYEntry, inRect.GetMaxY());
    else if (row == 1)
        SetEntryQuietly(fYEntry, (inRect.GetMinY() + inRect.GetMaxY()) * 0.5);
    else if (row == 2)
        SetEntryQuietly(fYEntry, inRect.GetMinY());
    SetEntryQuietly(fWidthEntry, inRect.GetMaxX() - inRect.GetMinX());
    SetEntryQuietly(fHeightEntry, inRect.GetMaxY() - inRect.GetMinY());
    // Read back from the entries, not taken from inRect, so that the next locked edit compares
    // like with like.
    fLastWidth = fWidthEntry->value();
    fLastHeight = fHeightEntry->value();
}

void GQUIEditPositionGrid::TakeRectFromEntries()
{
    const int anchor = GQUIAnchorButtons::GetCheckedIndex(fAnchorButtons);
    const int column = anchor % 3;
    const int row = anchor / 3;
    const double width = fWidthEntry->value();
    const double height = fHeightEntry->value();
    // Undoes ShowRect's offset to get back to the minimum corner. With the centre anchor, X 60, Y
    // 45, W 100 and H 50 give x = 60 - 50 = 10 and y = 45 - 25 = 20.
    double x = fXEntry->value();
    if (column == 1)
        x -= width * 0.5;
    else if (column == 2)
        x -= width;
    double y = fYEntry->value();
    if (row == 0)
        y -= height;
    else if (row == 1)
        y -= height * 0.5;
    fRect.Set(x, y, x + width, y + height);
}

void GQUIEditPositionGrid::SetRect(const GRectBase<double>& inRect)
{
    ShowRect(inRect);
    // Keeps the caller's exact values, not those the entries hold after showing them.
    fRect = inRect;
}

void GQUIEditPositionGrid::UpdateRect()
{
    TakeRectFromEntries();
}

void GQUIEditPositionGrid::AnchorPointsChanged()
{
    // The clicked button has toggled itself; clicking the checked one leaves
    // no anchor checked (X then shows the left edge, Y stays as it is).
    for (QToolButton* button : fAnchorButtons) {
        // Relies on sender(), so this slot has to be run by a button's signal; called directly, it
        // would find no sender and uncheck every anchor.
        if (button != sender()) {
            GBQCSignalBlocker blocker(button);
            button->setChecked(false);
        }
    }
    ShowRect(fRect);
}

void GQUIEditPositionGrid::RectChanged()
{
    TakeRectFromEntries();
    emit PositionGridChanged();
}

void GQUIEditPositionGrid::SizeXChanged()
{
    // The height follows by the factor of the width's change: from 100 to 150 with height 50 gives
    // 50 * 1.5 = 75. It is set quietly, or SizeYChanged would answer by scaling the width again. A
    // last width of 0 has no ratio, so the height then stays.
    if (fLockButton->isChecked() && fLastWidth != 0.0)
        SetEntryQuietly(fHeightEntry, fHeightEntry->value() * (fWidthEntry->value() / fLastWidth));
    // Updated with the lock off too, so that locking later starts from the current size.
    fLastWidth = fWidthEntry->value();
    fLastHeight = fHeightEntry->value();
    RectChanged();
}

void GQUIEditPositionGrid::SizeYChanged()
{
    if (fLockButton->isChecked() && fLastHeight != 0.0)
        SetEntryQuietly(fWidthEntry, fWidthEntry->value() * (fHeightEntry->value() / fLastHeight));
    fLastWidth = fWidthEntry->value();
    fLastHeight = fHeightEntry->value();
    RectChanged();
}

void GQUIEditPositionGrid::LockChanged()
{
    GQUIPreferenceBridge::SetPositionGridLocked(fLockButton->isChecked());
}
