// GQUIEditPositionGrid: a rectangle edited through the point at one of its
// nine anchors (X, Y), its width and height (W, H), with the anchor picked
// from a 3 x 3 button grid. Values are points, y grows upwards (the top row
// of anchors stands for max y). A lock button keeps the ratio of width to
// height while one of them is edited; its state is the preference bridge's
// position-grid setting, read when the grid is built and written back when
// the user toggles it.
#pragma once

#include <QWidget>

#include "geometry/GRectBase.h"
#include "ui/GQUIAnchorButtons.h"

class GQUIUnitSpinBox;
class QLabel;
class QToolButton;

class GQUIEditPositionGrid : public QWidget {
    Q_OBJECT
public:
    // Ids of the library's string table.
    enum : int32_t {
        cXLabelText = 11010108,       // "X:"
        cYLabelText = 11010109,       // "Y:"
        cWidthLabelText = 11010071,   // "W:"
        cHeightLabelText = 11010072,  // "H:"
        cSizeLabelText = 11010106,    // "Size"
        cAnchorLabelText = 11010070   // "Anchor Point"
    };
    // W and H never go below this.
    static constexpr double cMinimumSize = 0.0001;

    explicit GQUIEditPositionGrid(QWidget* inParent = nullptr);
    ~GQUIEditPositionGrid() override;

    const GRectBase<double>& GetRect() const { return fRect; }
    // Shows the rectangle in the entries (X and Y at the checked anchor) and
    // keeps it as the value. Emits nothing.
    void SetRect(const GRectBase<double>& inRect);
    // Takes the rectangle from the entries, as an edit does, but emits nothing.
    void UpdateRect();

    QToolButton* GetAnchorButton(int inIndex) const { return fAnchorButtons[inIndex]; }
    QToolButton* GetLockButton() const { return fLockButton; }
    GQUIUnitSpinBox* GetXEntry() const { return fXEntry; }
    GQUIUnitSpinBox* GetYEntry() const { return fYEntry; }
    GQUIUnitSpinBox* GetWidthEntry() const { return fWidthEntry; }
    GQUIUnitSpinBox* GetHeightEntry() const { return fHeightEntry; }

Q_SIGNALS:
    // The rectangle changed through the entries.
    void PositionGridChanged();

private Q_SLOTS:
    void AnchorPointsChanged();
    void RectChanged();
    void SizeXChanged();
    void SizeYChanged();
    void LockChanged();

private:
    // X and Y at the checked anchor, W and H of the rectangle, all without
    // signals; the lock ratio restarts from the shown size.
    void ShowRect(const GRectBase<double>& inRect);
    void TakeRectFromEntries();

    QToolButton* fAnchorButtons[GQUIAnchorButtons::cButtonCount];
    QLabel* fXLabel;
    QLabel* fYLabel;
    QLabel* fWidthLabel;
    QLabel* fHeightLabel;
    QLabel* fSizeLabel;
    QLabel* fAnchorLabel;
    GQUIUnitSpinBox* fXEntry;
    GQUIUnitSpinBox* fYEntry;
    GQUIUnitSpinBox* fWidthEntry;
    GQUIUnitSpinBox* fHeightEntry;
    QToolButton* fLockButton;
    GRectBase<double> fRect;
    double fLastWidth;
    double fLastHeight;
};
