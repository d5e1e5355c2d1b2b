// GQUIOpacitySlider: a hand-painted horizontal slider for an opacity from 0
// to 1 over a checkerboard that fades to black from left to right; and
// GQUIOpacitySliderGrid, such a slider beside a percentage entry.
#pragma once

#include <QWidget>

#include "ui/GQUIRampSlider.h"

class QDoubleSpinBox;
class QLabel;

class GQUIOpacitySlider : public GQUIRampSlider {
    Q_OBJECT
public:
    enum : int { cSquare = 6, cLight = 255, cDark = 125 };

    explicit GQUIOpacitySlider(QWidget* inParent = nullptr);

    // Stores the value as passed (no clamping), repaints and emits.
    void SetValue(double inValue);
    void BuildImage(const QRect& inArea) override;

    // trunc((1 - index / count) x maximum) for each component.
    virtual void GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue, int inIndex,
                            int inCount, int inMaximum);

protected:
    QColor GetHandleColor(int inColumn, int inCount) override;
};

class GQUIOpacitySliderGrid : public QWidget {
    Q_OBJECT
public:
    explicit GQUIOpacitySliderGrid(QWidget* inParent = nullptr);

    // Does nothing when the value is shown already in a filled entry;
    // otherwise stores it (not clamped) and shows it. Emits nothing.
    void SetValue(double inValue);
    double GetValue() const { return fValue; }
    // Opaque (1) with an empty entry.
    void Clear();

    GQUIOpacitySlider* GetSlider() const { return fSlider; }
    QDoubleSpinBox* GetEntry() const { return fEntry; }

Q_SIGNALS:
    void ValueChanged(double inValue);

private Q_SLOTS:
    void OpacityEntryChanged();
    void OpacitySliderChanged();

private:
    // Sources: 0 the slider, 1 the entry, others none.
    void Update(int inSource);

    double fValue;
    GQUIOpacitySlider* fSlider;
    QDoubleSpinBox* fEntry;
    QLabel* fUnitLabel;
};
