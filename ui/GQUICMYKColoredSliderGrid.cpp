/*
 * Edits a CMYK colour in two forms. The slider grid keeps the colour in fColor, as components of 0
 * to 1: a change in a slider or an entry stores that one component, Update brings the other
 * controls in line, and ValueChanged goes out last, so a receiver finds the controls in step.
 * Values set from code take the same way through Update but are not reported. The compact entry
 * line stores no colour of its own; its four fields are the value, and it converts between
 * percentages and components on each call.
 */
#include "ui/GQUICMYKColoredSliderGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorGridSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUINumericSpinBoxes.h"


GQUICMYKColoredSliderGrid::GQUICMYKColoredSliderGrid(QWidget* inParent)
    : QWidget(inParent), fColor{0, 0, 0, 0}, fLayout(new QGridLayout)
{
    fLayout->setContentsMargins(0, 0, 4, 0);
    // The ids of the ink names follow one another in the order of Ink, so the ink is added to the
    // first id.
    for (int ink = 0; ink < cInkCount; ++ink)
        fLabels[ink] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cInkNames + ink));
    for (int ink = 0; ink < cInkCount; ++ink) {
        fSliders[ink] = new GQUICMYKColoredSlider(this);
        // Reads all of fColor, which is why the initializer list zeroes it before any slider
        // exists.
        SetSliderChannel(ink);
    }
    for (int ink = 0; ink < cInkCount; ++ink)
        fEntries[ink] = GQUIDoubleSpinBox::CreateCompactEntry(0, 100, 2);
    for (int ink = 0; ink < cInkCount; ++ink)
        fUnitLabels[ink] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent));
    for (int ink = 0; ink < cInkCount; ++ink)
        GQUIColorGridSupport::AddRow(fLayout, ink, fLabels[ink], fSliders[ink], fEntries[ink], fUnitLabels[ink]);
    fLayout->setColumnStretch(1, 1);
    setLayout(fLayout);

    using Slot = void (GQUICMYKColoredSliderGrid::*)();
    // Both tables are indexed by ink and must keep the order of Ink; a swapped pair would make an
    // entry change another ink's component.
    const Slot entrySlots[] = {&GQUICMYKColoredSliderGrid::CEntryChanged, &GQUICMYKColoredSliderGrid::MEntryChanged,
                               &GQUICMYKColoredSliderGrid::YEntryChanged, &GQUICMYKColoredSliderGrid::KEntryChanged};
    const Slot sliderSlots[] = {&GQUICMYKColoredSliderGrid::CSliderChanged, &GQUICMYKColoredSliderGrid::MSliderChanged,
                                &GQUICMYKColoredSliderGrid::YSliderChanged, &GQUICMYKColoredSliderGrid::KSliderChanged};
    for (int ink = 0; ink < cInkCount; ++ink) {
        // The double overload has to be picked by name, as valueChanged may also exist with a text
        // argument.
        connect(fEntries[ink], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, entrySlots[ink]);
        connect(fSliders[ink], &GQUIColoredSlider::ValueChanged, this, sliderSlots[ink]);
    }
}

// Each slider gets the whole colour, not just its own component, because its ramp also depends on
// the other three inks. A change of one ink therefore means a call for the others too.
void GQUICMYKColoredSliderGrid::SetSliderChannel(int inInk)
{
    using Setter = void (GQUICMYKColoredSlider::*)(double, double, double, double);
    static const Setter setters[] = {&GQUICMYKColoredSlider::SetCyanChannel, &GQUICMYKColoredSlider::SetMagentaChannel,
                                     &GQUICMYKColoredSlider::SetYellowChannel, &GQUICMYKColoredSlider::SetBlackChannel};
    // Slider and setter are taken out first: GCC 12 instruments a member
    // pointer call on indexed operands wrongly under the undefined-behaviour
    // sanitizer.
    const Setter setter = setters[inInk];
    GQUICMYKColoredSlider* const slider = fSliders[inInk];
    (slider->*setter)(fColor[0], fColor[1], fColor[2], fColor[3]);
}

void GQUICMYKColoredSliderGrid::SetValue(double inC, double inM, double inY, double inK)
{
    const double values[cInkCount] = {inC, inM, inY, inK};
    // Clear leaves fColor at zero with empty entries, so a later SetValue(0, 0, 0, 0) does not
    // stop here and fills them again.
    if (GQUIColorGridSupport::ShowsValues(fColor, values, fEntries))
        return;
    std::copy(std::begin(values), std::end(values), fColor);
    // The source codes of the controls run from 0 to 7, so cNoSource, 8, matches none and every
    // control is refreshed.
    Update(cNoSource);
}

void GQUICMYKColoredSliderGrid::GetValue(double& outC, double& outM, double& outY, double& outK) const
{
    // Taken from the sliders and not from fColor, which can hold values outside 0 to 1 after
    // SetValue.
    outC = fSliders[cCyan]->GetValue();
    outM = fSliders[cMagenta]->GetValue();
    outY = fSliders[cYellow]->GetValue();
    outK = fSliders[cBlack]->GetValue();
}

void GQUICMYKColoredSliderGrid::Clear()
{
    // Has to come before the entries are emptied, since its refresh writes numbers into them.
    SetValue(0, 0, 0, 0);
    for (QDoubleSpinBox* entry : fEntries)
        entry->clear();
}

bool GQUICMYKColoredSliderGrid::IsDragging() const
{
    return GQUIColorGridSupport::AnyDragging(fSliders);
}

void GQUICMYKColoredSliderGrid::Update(int inSource)
{
    // The slider's refresh is handed over as a callback. It captures the loop variable by
    // reference, so it may only run during the call.
    for (int ink = 0; ink < cInkCount; ++ink)
        GQUIColorGridSupport::RefreshChannel(inSource, ink, fSliders[ink], [&] { SetSliderChannel(ink); },
                                             fEntries[ink], fColor[ink] * 100.0);
}

void GQUICMYKColoredSliderGrid::EntryChanged(int inInk)
{
    // An entry of 37.5 is stored as 0.375; the clamp keeps the component within 0 to 1 whatever
    // range the entry has.
    fColor[inInk] = std::min(1.0, std::max(0.0, fEntries[inInk]->value() / 100.0));
    // For magenta, ink 1, the code is 3. Leaving out the source keeps the text being typed from
    // being rewritten, while the slider of the same ink still follows.
    Update(2 * inInk + 1);
    Q_EMIT ValueChanged();
}

void GQUICMYKColoredSliderGrid::SliderChanged(int inInk)
{
    fColor[inInk] = fSliders[inInk]->GetValue();
    // The slider of yellow, ink 2, has code 4; its entry, code 5, is refreshed with the new
    // percentage.
    Update(2 * inInk);
    Q_EMIT ValueChanged();
}

// --- Compact entry ------------------------------------------------------------

GQUICMYKColorEntry::GQUICMYKColorEntry(QWidget* inParent) : QWidget(inParent)
{
    auto* layout = new QHBoxLayout;
    for (int ink = 0; ink < GQUICMYKColoredSliderGrid::cInkCount; ++ink) {
        auto* entry = new GQUIDoubleSpinBox;
        entry->setRange(0, 100);
        entry->setDecimals(2);
        entry->setButtonSymbols(QAbstractSpinBox::NoButtons);
        GQUIDoubleSpinBox::FitWidthToRange(entry);
        // One signal is connected straight to the other. Using editingFinished instead of
        // valueChanged means that single keystrokes are not reported.
        connect(entry, &QAbstractSpinBox::editingFinished, this, &GQUICMYKColorEntry::ValueChanged);
        fEntries[ink] = entry;
        layout->addWidget(new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cInkShortNames + ink)), 0);
        layout->addWidget(entry, 1);
        layout->addWidget(new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent)), 0);
    }
    layout->addStretch(0);
    setLayout(layout);
    updateGeometry();
    // Must follow setLayout, as the size hint comes from the installed layout; the line then
    // cannot be squeezed below its preferred size.
    setMinimumSize(sizeHint());
}

GQUICMYKColorEntry::~GQUICMYKColorEntry()
{
    // A focused entry finishes its editing while the base class destroys it:
    // no ValueChanged from an entry line that is going away.
    for (QDoubleSpinBox* entry : fEntries)
        disconnect(entry, nullptr, this, nullptr);
}

void GQUICMYKColorEntry::GetValue(double& outC, double& outM, double& outY, double& outK) const
{
    // The entries' range of 0 to 100 keeps each result within 0 to 1.
    outC = fEntries[0]->value() / 100.0;
    outM = fEntries[1]->value() / 100.0;
    outY = fEntries[2]->value() / 100.0;
    outK = fEntries[3]->value() / 100.0;
}

void GQUICMYKColorEntry::SetValue(double inC, double inM, double inY, double inK)
{
    const double values[] = {inC, inM, inY, inK};
    for (int ink = 0; ink < GQUICMYKColoredSliderGrid::cInkCount; ++ink) {
        GBQCSignalBlocker blocker(fEntries[ink]);
        // The spin box limits the percentage to its range and rounds it to two decimals: 0.123456
        // is shown as 12.35, and GetValue then returns 0.1235.
        fEntries[ink]->setValue(values[ink] * 100.0);
    }
}
