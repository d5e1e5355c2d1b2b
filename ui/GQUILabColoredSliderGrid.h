// GQUILabColoredSliderGrid: the three components of a Lab colour in
// normalised form (0 to 1), shown as L from 0 to 100 and a and b in their
// entries' ranges (-128 to 127 unless changed), each with a grey ramp slider.
#pragma once

#include <QWidget>

class GQUIGrayColoredSlider;
class QDoubleSpinBox;

class GQUILabColoredSliderGrid : public QWidget {
    Q_OBJECT
public:
    enum Component : int { cL, cA, cB, cComponentCount };
    // Update sources: 2 x component for a slider, 2 x component + 1 for an entry.
    enum : int { cNoSource = 6 };

    explicit GQUILabColoredSliderGrid(QWidget* inParent = nullptr);

    // Does nothing when the colour is shown already in filled entries;
    // otherwise stores it (not clamped) and refreshes. Emits nothing.
    void SetValue(double inL, double inA, double inB);
    // The sliders' values.
    void GetValue(double& outL, double& outA, double& outB) const;
    void Clear();
    bool IsDragging() const;

    // The a and b entries' ranges, which are also the mapping ranges.
    void SetAMinimum(double inValue);
    void SetAMaximum(double inValue);
    void SetBMinimum(double inValue);
    void SetBMaximum(double inValue);
    double GetAMinimum() const;
    double GetAMaximum() const;
    double GetBMinimum() const;
    double GetBMaximum() const;

    GQUIGrayColoredSlider* GetSlider(int inComponent) const { return fSliders[inComponent]; }
    QDoubleSpinBox* GetEntry(int inComponent) const { return fEntries[inComponent]; }

Q_SIGNALS:
    void ValueChanged();

private Q_SLOTS:
    void LEntryChanged() { EntryChanged(cL); }
    void LSliderChanged() { SliderChanged(cL); }
    void AEntryChanged() { EntryChanged(cA); }
    void ASliderChanged() { SliderChanged(cA); }
    void BEntryChanged() { EntryChanged(cB); }
    void BSliderChanged() { SliderChanged(cB); }

private:
    void EntryChanged(int inComponent);
    void SliderChanged(int inComponent);
    void Update(int inSource);
    // Normalised component to entry value and back (clamped to 0..1).
    double ToEntry(int inComponent, double inValue) const;
    double FromEntry(int inComponent) const;

    double fColor[cComponentCount];
    GQUIGrayColoredSlider* fSliders[cComponentCount];
    QDoubleSpinBox* fEntries[cComponentCount];
};
