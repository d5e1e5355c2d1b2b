/*
 * Keeps one RGB colour in step across three rows of slider, entry and unit label. A change in a
 * slider or entry runs the slot of its channel, which writes that component into the stored
 * colour, refreshes the rows through the private Update and only then emits ValueChanged. SetValue
 * and a change of the preference end in the same refresh, but name no control as its source. The
 * colour is stored as fractions and only the entries are scaled, to 100 or 255, so switching the
 * unit leaves the colour as it is.
 */
#include "ui/GQUIRGBColoredSliderGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorGridSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUIPreferenceBridge.h"

namespace {

const char cPer255[] = "/255";

}  // namespace

GQUIRGBColoredSliderGrid::GQUIRGBColoredSliderGrid(QWidget* inParent)
    : QWidget(inParent), fColor{0, 0, 0}, fPercent(GQUIPreferenceBridge::GetInstance()->fRGBInPercent)
{
    for (int i = 0; i < cChannelCount; ++i)
        fLabels[i] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cRGBNames + i));
    for (int i = 0; i < cChannelCount; ++i) {
        fSliders[i] = new GQUIRGBColoredSlider(this);
        SetSliderChannel(i);
    }
    for (int i = 0; i < cChannelCount; ++i)
        fEntries[i] = GQUIDoubleSpinBox::CreateCompactEntry(0, GetScale(), 2);
    for (int i = 0; i < cChannelCount; ++i) {
        fUnitLabels[i] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent));
        if (!fPercent)
            fUnitLabels[i]->setText(QLatin1String(cPer255));
    }
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 4, 0);
    for (int i = 0; i < cChannelCount; ++i)
        GQUIColorGridSupport::AddRow(grid, i + 1, fLabels[i], fSliders[i], fEntries[i], fUnitLabels[i]);
    grid->setColumnStretch(1, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(grid);
    // The stretch takes the spare height, so the rows stay together at the top.
    column->addStretch();
    setLayout(column);

    using Slot = void (GQUIRGBColoredSliderGrid::*)();
    // Both tables are indexed by Channel: in another order, an edit in one row would change a
    // different component.
    const Slot entrySlots[] = {&GQUIRGBColoredSliderGrid::REntryChanged, &GQUIRGBColoredSliderGrid::GEntryChanged,
                               &GQUIRGBColoredSliderGrid::BEntryChanged};
    const Slot sliderSlots[] = {&GQUIRGBColoredSliderGrid::RSliderChanged, &GQUIRGBColoredSliderGrid::GSliderChanged,
                                &GQUIRGBColoredSliderGrid::BSliderChanged};
    for (int i = 0; i < cChannelCount; ++i) {
        connect(fEntries[i], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, entrySlots[i]);
        connect(fSliders[i], &GQUIColoredSlider::ValueChanged, this, sliderSlots[i]);
    }
    // Attached once all rows exist, because a notification runs Update, which touches every entry
    // and unit label.
    GQUIPreferenceBridge::GetInstance()->Attach(this, 0);
}

GQUIRGBColoredSliderGrid::~GQUIRGBColoredSliderGrid()
{
    // The bridge is reached through GetInstance and is not owned here, so it must drop this
    // observer before the widgets go.
    GQUIPreferenceBridge::GetInstance()->Detach(this);
}

void GQUIRGBColoredSliderGrid::SetSliderChannel(int inChannel)
{
    using Setter = void (GQUIRGBColoredSlider::*)(double, double, double);
    // In the order of Channel, as inChannel is the index. Each setter receives the whole colour,
    // not just its own component.
    static const Setter setters[] = {&GQUIRGBColoredSlider::SetRedChannel, &GQUIRGBColoredSlider::SetGreenChannel,
                                     &GQUIRGBColoredSlider::SetBlueChannel};
    // Slider and setter are taken out first: GCC 12 instruments a member
    // pointer call on indexed operands wrongly under the undefined-behaviour
    // sanitizer.
    const Setter setter = setters[inChannel];
    GQUIRGBColoredSlider* const slider = fSliders[inChannel];
    (slider->*setter)(fColor[0], fColor[1], fColor[2]);
}

void GQUIRGBColoredSliderGrid::SetValue(double inR, double inG, double inB)
{
    const double values[cChannelCount] = {inR, inG, inB};
    if (GQUIColorGridSupport::ShowsValues(fColor, values, fEntries))
        return;
    std::copy(std::begin(values), std::end(values), fColor);
    Update(static_cast<int>(cNoSource));
}

void GQUIRGBColoredSliderGrid::GetValue(double& outR, double& outG, double& outB) const
{
    outR = fSliders[cRed]->GetValue();
    outG = fSliders[cGreen]->GetValue();
    outB = fSliders[cBlue]->GetValue();
}

void GQUIRGBColoredSliderGrid::Clear()
{
    const bool allZero = fColor[cRed] == 0.0 && fColor[cGreen] == 0.0 && fColor[cBlue] == 0.0;
    // Black in filled entries needs no refresh, only the blanking below. Any other state is first
    // brought to zero.
    if (!allZero || GQUIColorGridSupport::AnyEntryEmpty(fEntries)) {
        std::fill(std::begin(fColor), std::end(fColor), 0.0);
        Update(static_cast<int>(cNoSource));
    }
    // Must follow the refresh, which is handed numbers for the entries.
    for (QDoubleSpinBox* entry : fEntries)
        entry->clear();
}

bool GQUIRGBColoredSliderGrid::IsDragging() const
{
    return GQUIColorGridSupport::AnyDragging(fSliders);
}

void GQUIRGBColoredSliderGrid::Update(GSubject* inSubject)
{
    GQUIPreferenceBridge* bridge = GQUIPreferenceBridge::GetInstance();
    if (inSubject != bridge)
        return;
    // Set before the refresh, since GetScale derives the entries' range and values from it.
    fPercent = bridge->fRGBInPercent;
    Update(static_cast<int>(cNoSource));
}

void GQUIRGBColoredSliderGrid::Update(int inSource)
{
    const double scale = GetScale();
    const QString unit = fPercent ? GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent)
                                  : QString(QLatin1String(cPer255));
    for (int i = 0; i < cChannelCount; ++i) {
        fUnitLabels[i]->setText(unit);
        // Lowering the maximum from 255 to 100 cuts an entry of 200 down to 100. Unblocked, its
        // signal would run EntryChanged, which would store 100 / 100 = 1.0 in place of about 0.78.
        GBQCSignalBlocker blocker(fEntries[i]);
        fEntries[i]->setMaximum(scale);
    }
    for (int i = 0; i < cChannelCount; ++i)
        GQUIColorGridSupport::RefreshChannel(inSource, i, fSliders[i], [&] { SetSliderChannel(i); }, fEntries[i],
                                             fColor[i] * scale);
}

void GQUIRGBColoredSliderGrid::EntryChanged(int inChannel)
{
    // An entry of 127.5 on the 255 scale and one of 50 in percent both store 0.5.
    fColor[inChannel] = std::min(1.0, std::max(0.0, fEntries[inChannel]->value() / GetScale()));
    // Odd codes are entries: green's is 2 * 1 + 1 = 3. The highest is blue's 5, so cNoSource, 6,
    // matches no control.
    Update(2 * inChannel + 1);
    Q_EMIT ValueChanged();
}

void GQUIRGBColoredSliderGrid::SliderChanged(int inChannel)
{
    fColor[inChannel] = fSliders[inChannel]->GetValue();
    Update(2 * inChannel);
    Q_EMIT ValueChanged();
}
