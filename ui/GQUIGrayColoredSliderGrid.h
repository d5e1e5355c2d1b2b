// GQUIGrayColoredSliderGrid: one grey component (0 to 1) edited by a grey
// ramp slider and a percentage entry, with a caller-chosen label and ramp
// direction.
#pragma once

#include <QWidget>

#include "core/GString.h"

class GQUIGrayColoredSlider;
class QDoubleSpinBox;
class QLabel;

class GQUIGrayColoredSliderGrid : public QWidget {
    Q_OBJECT
public:
    // Ramp modes: 0 white to black when a label is given, else black to
    // white; 1 black to white; 2 white to black; others black to white.
    enum : int { cRampByLabel = 0, cRampBlackToWhite = 1, cRampWhiteToBlack = 2 };
    // Update sources: 0 the slider, 1 the entry, others none.
    enum : int { cSourceSlider = 0, cSourceEntry = 1, cNoSource = 2 };

    GQUIGrayColoredSliderGrid(QWidget* inParent, const GString& inLabel, int inRampMode);

    // Does nothing when the value is shown already in a filled entry;
    // otherwise stores it (not clamped) and refreshes. Emits nothing.
    void SetValue(double inValue);
    // The slider's value.
    double GetValue() const;
    void Clear();
    bool IsDragging() const;

    GQUIGrayColoredSlider* GetSlider() const { return fSlider; }
    QDoubleSpinBox* GetEntry() const { return fEntry; }
    QLabel* GetLabel() const { return fLabel; }

Q_SIGNALS:
    void ValueChanged();

private Q_SLOTS:
    void GrayEntryChanged();
    void GraySliderChanged();

private:
    void Update(int inSource);

    double fValue;
    GQUIGrayColoredSlider* fSlider;
    QDoubleSpinBox* fEntry;
    QLabel* fLabel;
    QLabel* fUnitLabel;
};
