/*
 * Edits three components stored as fractions in fColor, each through a slider and a number entry.
 * An edit arrives in a per-component slot, goes on to EntryChanged or SliderChanged, is stored,
 * refreshes all three channels through Update and is announced with ValueChanged. ToEntry and
 * FromEntry convert between fractions and the numbers shown, reading the a and b ranges from the
 * entries themselves. SetValue and Clear refresh without emitting ValueChanged here.
 */
#include "ui/GQUILabColoredSliderGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorGridSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUINumericSpinBoxes.h"


GQUILabColoredSliderGrid::GQUILabColoredSliderGrid(QWidget* inParent) : QWidget(inParent), fColor{0, 0, 0}
{
    QLabel* names[cComponentCount];
    // Relies on the three name strings having consecutive IDs in the order of Component.
    for (int i = 0; i < cComponentCount; ++i)
        names[i] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cLabNames + i));
    for (int i = 0; i < cComponentCount; ++i) {
        fSliders[i] = new GQUIGrayColoredSlider(this);
        fSliders[i]->SetValue(fColor[i]);
        // The a and b ramps run from white to black; L keeps the slider's own direction.
        if (i != cL) {
            fSliders[i]->SetStartGray(1.0);
            fSliders[i]->SetEndGray(0.0);
        }
    }
    for (int i = 0; i < cComponentCount; ++i)
        fEntries[i] = i == cL ? GQUIDoubleSpinBox::CreateCompactEntry(0, 100, 2)
                              : GQUIDoubleSpinBox::CreateCompactEntry(-128, 127, 2);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 4, 0);
    for (int i = 0; i < cComponentCount; ++i)
        GQUIColorGridSupport::AddRow(layout, i + 1, names[i], fSliders[i], fEntries[i], nullptr);
    layout->setColumnStretch(1, 1);
    setLayout(layout);

    using Slot = void (GQUILabColoredSliderGrid::*)();
    // Both tables follow the order of Component, because the loop below picks the slot by
    // component index.
    const Slot entrySlots[] = {&GQUILabColoredSliderGrid::LEntryChanged, &GQUILabColoredSliderGrid::AEntryChanged,
                               &GQUILabColoredSliderGrid::BEntryChanged};
    const Slot sliderSlots[] = {&GQUILabColoredSliderGrid::LSliderChanged, &GQUILabColoredSliderGrid::ASliderChanged,
                                &GQUILabColoredSliderGrid::BSliderChanged};
    for (int i = 0; i < cComponentCount; ++i) {
        connect(fEntries[i], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, entrySlots[i]);
        connect(fSliders[i], &GQUIColoredSlider::ValueChanged, this, sliderSlots[i]);
    }
}

double GQUILabColoredSliderGrid::ToEntry(int inComponent, double inValue) const
{
    if (inComponent == cL)
        return inValue * 100.0;
    const QDoubleSpinBox* entry = fEntries[inComponent];
    // In the range -128 to 127 the span is 255, so 0 gives -128, 0.5 gives -0.5 and 1 gives 127.
    return entry->minimum() + inValue * std::fabs(entry->maximum() - entry->minimum());
}

double GQUILabColoredSliderGrid::FromEntry(int inComponent) const
{
    const QDoubleSpinBox* entry = fEntries[inComponent];
    double x = 0.0;
    if (inComponent == cL) {
        x = entry->value() / 100.0;
    } else {
        const double span = std::fabs(entry->maximum() - entry->minimum());
        // The inverse of ToEntry: an entry of 0 in the range -128 to 127 gives 128 / 255, about
        // 0.502. A range whose ends meet has no span to divide by and gives 0.
        x = span == 0.0 ? 0.0 : (entry->value() - entry->minimum()) / span;
    }
    return std::min(1.0, std::max(0.0, x));
}

void GQUILabColoredSliderGrid::SetValue(double inL, double inA, double inB)
{
    const double values[cComponentCount] = {inL, inA, inB};
    // Blank entries count as not showing the colour, so setting zeros after Clear still fills them
    // again.
    if (GQUIColorGridSupport::ShowsValues(fColor, values, fEntries))
        return;
    std::copy(std::begin(values), std::end(values), fColor);
    Update(cNoSource);
}

void GQUILabColoredSliderGrid::GetValue(double& outL, double& outA, double& outB) const
{
    outL = fSliders[cL]->GetValue();
    outA = fSliders[cA]->GetValue();
    outB = fSliders[cB]->GetValue();
}

void GQUILabColoredSliderGrid::Clear()
{
    // The zeros are fractions: for a and b they stand for the lower end of the range, not for an
    // entry of 0.
    const bool allZero = fColor[cL] == 0.0 && fColor[cA] == 0.0 && fColor[cB] == 0.0;
    if (!allZero || GQUIColorGridSupport::AnyEntryEmpty(fEntries)) {
        std::fill(std::begin(fColor), std::end(fColor), 0.0);
        Update(cNoSource);
    }
    // Comes after Update, which is handed numbers for these entries.
    for (QDoubleSpinBox* entry : fEntries)
        entry->clear();
}

bool GQUILabColoredSliderGrid::IsDragging() const
{
    return GQUIColorGridSupport::AnyDragging(fSliders);
}

// These setters change just the entry's limits; ToEntry and FromEntry read them at their next
// conversion. Qt moves the opposite limit along when the new one would pass it.
void GQUILabColoredSliderGrid::SetAMinimum(double inValue) { fEntries[cA]->setMinimum(inValue); }
void GQUILabColoredSliderGrid::SetAMaximum(double inValue) { fEntries[cA]->setMaximum(inValue); }
void GQUILabColoredSliderGrid::SetBMinimum(double inValue) { fEntries[cB]->setMinimum(inValue); }
void GQUILabColoredSliderGrid::SetBMaximum(double inValue) { fEntries[cB]->setMaximum(inValue); }
double GQUILabColoredSliderGrid::GetAMinimum() const { return fEntries[cA]->minimum(); }
double GQUILabColoredSliderGrid::GetAMaximum() const { return fEntries[cA]->maximum(); }
double GQUILabColoredSliderGrid::GetBMinimum() const { return fEntries[cB]->minimum(); }
double GQUILabColoredSliderGrid::GetBMaximum() const { return fEntries[cB]->maximum(); }

void GQUILabColoredSliderGrid::Update(int inSource)
{
    // Every channel is refreshed, whichever one was edited. Sources run from 0 to 5, so cNoSource,
    // at 6, matches none of them.
    for (int i = 0; i < cComponentCount; ++i)
        GQUIColorGridSupport::RefreshChannel(inSource, i, fSliders[i], [&] { fSliders[i]->SetValue(fColor[i]); },
                                             fEntries[i], ToEntry(i, fColor[i]));
}

void GQUILabColoredSliderGrid::EntryChanged(int inComponent)
{
    fColor[inComponent] = FromEntry(inComponent);
    // An edit in the a entry is source 2 * 1 + 1 = 3.
    Update(2 * inComponent + 1);
    Q_EMIT ValueChanged();
}

void GQUILabColoredSliderGrid::SliderChanged(int inComponent)
{
    fColor[inComponent] = fSliders[inComponent]->GetValue();
    // Sliders have the even sources: the b slider is 2 * 2 = 4.
    Update(2 * inComponent);
    Q_EMIT ValueChanged();
}
