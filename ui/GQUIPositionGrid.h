// GQUIPositionGrid: one of the nine anchor points of a rectangle (corners,
// middles of the sides, centre), picked from a 3 x 3 grid of checkable
// buttons. The value is a framework position (GPositionSupport::Position);
// a new grid holds 1, the bottom-left corner.
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/GQUIAnchorButtons.h"

class QToolButton;

class GQUIPositionGrid : public QWidget {
    Q_OBJECT
public:
    explicit GQUIPositionGrid(QWidget* inParent = nullptr);
    ~GQUIPositionGrid() override;

    int32_t GetPosition() const { return fPosition; }
    // Stores the value as given and checks only its button (none for a value
    // outside 0..8). Emits nothing.
    void SetPosition(int32_t inPosition);

    QToolButton* GetAnchorButton(int inIndex) const { return fAnchorButtons[inIndex]; }

Q_SIGNALS:
    // The user picked an anchor (also the one already picked).
    void PositionGridChanged();

private Q_SLOTS:
    void AnchorPointsChanged();

private:
    QToolButton* fAnchorButtons[GQUIAnchorButtons::cButtonCount];
    int32_t fPosition;
};
