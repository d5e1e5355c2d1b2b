// Editors of a CMYK colour (components 0 to 1, shown as percentages):
// GQUICMYKColoredSliderGrid has one row per ink with a coloured slider whose
// ramp shows the colour with that ink from 0 to 100 percent, an entry and a
// "%" label, and keeps every row in step with the others;
// GQUICMYKColorEntry is the compact line of four entries without sliders
// that reports only finished edits.
#pragma once

#include <QWidget>

class GQUICMYKColoredSlider;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;

class GQUICMYKColoredSliderGrid : public QWidget {
    Q_OBJECT
public:
    enum Ink : int { cCyan, cMagenta, cYellow, cBlack, cInkCount };
    // Codes of Update: 2 x ink for a slider, 2 x ink + 1 for an entry.
    enum : int { cNoSource = 8 };

    explicit GQUICMYKColoredSliderGrid(QWidget* inParent = nullptr);

    // Does nothing when the colour is already shown in four filled entries;
    // otherwise stores the values (not clamped) and refreshes every control.
    // Emits nothing.
    void SetValue(double inC, double inM, double inY, double inK);
    // The sliders' values, always within 0..1.
    void GetValue(double& outC, double& outM, double& outY, double& outK) const;
    // Black-free white with the four fields emptied.
    void Clear();
    bool IsDragging() const;

    GQUICMYKColoredSlider* GetSlider(int inInk) const { return fSliders[inInk]; }
    QDoubleSpinBox* GetEntry(int inInk) const { return fEntries[inInk]; }

Q_SIGNALS:
    void ValueChanged();

private Q_SLOTS:
    void CEntryChanged() { EntryChanged(cCyan); }
    void CSliderChanged() { SliderChanged(cCyan); }
    void MEntryChanged() { EntryChanged(cMagenta); }
    void MSliderChanged() { SliderChanged(cMagenta); }
    void YEntryChanged() { EntryChanged(cYellow); }
    void YSliderChanged() { SliderChanged(cYellow); }
    void KEntryChanged() { EntryChanged(cBlack); }
    void KSliderChanged() { SliderChanged(cBlack); }

private:
    void EntryChanged(int inInk);
    void SliderChanged(int inInk);
    // Refreshes every control but the source, each with its signals blocked.
    void Update(int inSource);
    void SetSliderChannel(int inInk);

    double fColor[cInkCount];
    QLabel* fLabels[cInkCount];
    GQUICMYKColoredSlider* fSliders[cInkCount];
    QDoubleSpinBox* fEntries[cInkCount];
    QLabel* fUnitLabels[cInkCount];
    QGridLayout* fLayout;
};

class GQUICMYKColorEntry : public QWidget {
    Q_OBJECT
public:
    explicit GQUICMYKColorEntry(QWidget* inParent = nullptr);
    ~GQUICMYKColorEntry() override;

    // Each entry's value / 100.
    void GetValue(double& outC, double& outM, double& outY, double& outK) const;
    // Shows the components as percentages; emits nothing.
    void SetValue(double inC, double inM, double inY, double inK);

    QDoubleSpinBox* GetEntry(int inInk) const { return fEntries[inInk]; }

Q_SIGNALS:
    void ValueChanged();

private:
    QDoubleSpinBox* fEntries[GQUICMYKColoredSliderGrid::cInkCount];
};
