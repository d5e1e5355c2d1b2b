// GQUISliderGrid: rows of name label, horizontal slider, numeric entry and
// unit label. Each row has a value scale (what callers set and read) and an
// entry scale (what the entry shows); the slider counts steps of the entry
// scale. Slider and entry follow each other and every change of a row
// emits SliderGridChanged(row).
#pragma once

#include <QWidget>
#include <vector>

#include "core/GString.h"

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSlider;

class GQUISliderGrid : public QWidget {
    Q_OBJECT
public:
    GQUISliderGrid(QWidget* inParent, unsigned inRowCount);

    void SetLabelText(const GString& inText, int inRow);
    void SetUnitText(const GString& inText, int inRow);
    // Value scale and entry scale both become min..max.
    void SetRange(double inMin, double inMax, int inSteps, int inRow);
    void SetValueRange(double inMin, double inMax, int inRow);
    void SetEntryRange(double inMin, double inMax, int inRow);
    // Shows a value given in the value scale, clamped and snapped to a step.
    void SetValue(double inValue, int inRow);
    // The entry's value mapped back to the value scale; the value minimum
    // when the entry scale is empty.
    double GetValue(int inRow) const;
    // As SetValue(1), then the entry is emptied.
    void ClearRow(int inRow);

    unsigned GetRowCount() const { return fRowCount; }
    QSlider* GetSlider(int inRow) const { return fSliders[static_cast<size_t>(inRow)]; }
    QDoubleSpinBox* GetEntry(int inRow) const { return fEntries[static_cast<size_t>(inRow)]; }
    QLabel* GetLabel(int inRow) const { return fLabels[static_cast<size_t>(inRow)]; }
    QLabel* GetUnitLabel(int inRow) const { return fUnitLabels[static_cast<size_t>(inRow)]; }

    // trunc(max(0, min(x, max) - min) x steps) / steps + min, where a product
    // within rounding of a whole step is that step.
    static double Quantize(double inMax, double inMin, double inX, int inSteps);
    // Linear map of x from one range onto another; to min for an empty range.
    static double MapRange(double inX, double inFromMin, double inFromMax, double inToMin, double inToMax);

Q_SIGNALS:
    void SliderGridChanged(int inRow);

private Q_SLOTS:
    void SliderChanged(int inValue);
    void EntryChanged();

private:
    void ApplyRange(double inMin, double inMax, int inSteps, int inRow);
    static int DecimalsForSteps(int inSteps);
    // Whole steps of 1/steps in an offset from the entry minimum of the entry
    // scale min..max: truncated, except within rounding of a whole step.
    static double WholeSteps(double inOffset, double inMin, double inMax, int inSteps);

    QGridLayout* fLayout;
    std::vector<QLabel*> fLabels;
    std::vector<QSlider*> fSliders;
    std::vector<QDoubleSpinBox*> fEntries;
    std::vector<QLabel*> fUnitLabels;
    std::vector<double> fEntryMin;
    std::vector<double> fEntryMax;
    std::vector<int> fSteps;
    std::vector<double> fValueMin;
    std::vector<double> fValueMax;
    unsigned fRowCount;
};
