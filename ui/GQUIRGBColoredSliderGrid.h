// GQUIRGBColoredSliderGrid: an RGB colour (components 0 to 1) edited by one
// coloured slider and one entry per channel. The entries show percentages
// or 0..255 after the preference bridge's RGB setting and switch over at
// once when that setting changes anywhere.
#pragma once

#include <QWidget>

#include "core/GObserver.h"

class GQUIRGBColoredSlider;
class QDoubleSpinBox;
class QLabel;

class GQUIRGBColoredSliderGrid : public QWidget, public GObserver {
    Q_OBJECT
public:
    enum Channel : int { cRed, cGreen, cBlue, cChannelCount };
    // Update sources: 2 x channel for a slider, 2 x channel + 1 for an entry.
    enum : int { cNoSource = 6 };

    explicit GQUIRGBColoredSliderGrid(QWidget* inParent = nullptr);
    ~GQUIRGBColoredSliderGrid() override;

    // Does nothing when the colour is shown already in filled entries;
    // otherwise stores it (not clamped) and refreshes. Emits nothing.
    void SetValue(double inR, double inG, double inB);
    // The sliders' values.
    void GetValue(double& outR, double& outG, double& outB) const;
    void Clear();
    bool IsDragging() const;

    // The preference bridge's notification: follows its RGB setting.
    using GObserver::Update;
    void Update(GSubject* inSubject) override;

    GQUIRGBColoredSlider* GetSlider(int inChannel) const { return fSliders[inChannel]; }
    QDoubleSpinBox* GetEntry(int inChannel) const { return fEntries[inChannel]; }
    QLabel* GetUnitLabel(int inChannel) const { return fUnitLabels[inChannel]; }

Q_SIGNALS:
    void ValueChanged();

private Q_SLOTS:
    void REntryChanged() { EntryChanged(cRed); }
    void RSliderChanged() { SliderChanged(cRed); }
    void GEntryChanged() { EntryChanged(cGreen); }
    void GSliderChanged() { SliderChanged(cGreen); }
    void BEntryChanged() { EntryChanged(cBlue); }
    void BSliderChanged() { SliderChanged(cBlue); }

private:
    void EntryChanged(int inChannel);
    void SliderChanged(int inChannel);
    void Update(int inSource);
    void SetSliderChannel(int inChannel);
    double GetScale() const { return fPercent ? 100.0 : 255.0; }

    double fColor[cChannelCount];
    bool fPercent;
    QLabel* fLabels[cChannelCount];
    GQUIRGBColoredSlider* fSliders[cChannelCount];
    QDoubleSpinBox* fEntries[cChannelCount];
    QLabel* fUnitLabels[cChannelCount];
};
