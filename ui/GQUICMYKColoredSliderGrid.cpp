#include "ui/GQUICMYKColoredSliderGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "geometry/GMathLib.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUINumericSpinBoxes.h"


GQUICMYKColoredSliderGrid::GQUICMYKColoredSliderGrid(QWidget* inParent)
    : QWidget(inParent), fColor{0, 0, 0, 0}, fLayout(new QGridLayout)
{
    fLayout->setContentsMargins(0, 0, 4, 0);
    for (int ink = 0; ink < cInkCount; ++ink)
        fLabels[ink] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cInkNames + ink));
    for (int ink = 0; ink < cInkCount; ++ink) {
        fSliders[ink] = new GQUICMYKColoredSlider(this);
        SetSliderChannel(ink);
    }
    for (int ink = 0; ink < cInkCount; ++ink) {
        auto* entry = new GQUIDoubleSpinBox;
        entry->setKeyboardTracking(false);
        entry->setMinimum(0);
        entry->setMaximum(100);
        entry->setDecimals(2);
        entry->setButtonSymbols(QAbstractSpinBox::NoButtons);
        entry->setMaximumWidth(50);
        fEntries[ink] = entry;
    }
    for (int ink = 0; ink < cInkCount; ++ink)
        fUnitLabels[ink] = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent));
    for (int ink = 0; ink < cInkCount; ++ink) {
        fLayout->addWidget(fLabels[ink], ink, 0);
        fLayout->addWidget(fSliders[ink], ink, 1);
        fLayout->addWidget(fEntries[ink], ink, 2);
        fLayout->addWidget(fUnitLabels[ink], ink, 3);
    }
    fLayout->setColumnStretch(1, 1);
    setLayout(fLayout);

    using Slot = void (GQUICMYKColoredSliderGrid::*)();
    const Slot entrySlots[] = {&GQUICMYKColoredSliderGrid::CEntryChanged, &GQUICMYKColoredSliderGrid::MEntryChanged,
                               &GQUICMYKColoredSliderGrid::YEntryChanged, &GQUICMYKColoredSliderGrid::KEntryChanged};
    const Slot sliderSlots[] = {&GQUICMYKColoredSliderGrid::CSliderChanged, &GQUICMYKColoredSliderGrid::MSliderChanged,
                                &GQUICMYKColoredSliderGrid::YSliderChanged, &GQUICMYKColoredSliderGrid::KSliderChanged};
    for (int ink = 0; ink < cInkCount; ++ink) {
        connect(fEntries[ink], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, entrySlots[ink]);
        connect(fSliders[ink], &GQUIColoredSlider::ValueChanged, this, sliderSlots[ink]);
    }
}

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
    const bool anyEmpty = std::any_of(std::begin(fEntries), std::end(fEntries), [](QDoubleSpinBox* inEntry) {
        return inEntry->findChild<QLineEdit*>()->text().isEmpty();
    });
    if (!anyEmpty && GMathLib::AreEqual(inC, fColor[0]) && GMathLib::AreEqual(inM, fColor[1]) &&
        GMathLib::AreEqual(inY, fColor[2]) && GMathLib::AreEqual(inK, fColor[3]))
        return;
    fColor[0] = inC;
    fColor[1] = inM;
    fColor[2] = inY;
    fColor[3] = inK;
    Update(cNoSource);
}

void GQUICMYKColoredSliderGrid::GetValue(double& outC, double& outM, double& outY, double& outK) const
{
    outC = fSliders[cCyan]->GetValue();
    outM = fSliders[cMagenta]->GetValue();
    outY = fSliders[cYellow]->GetValue();
    outK = fSliders[cBlack]->GetValue();
}

void GQUICMYKColoredSliderGrid::Clear()
{
    SetValue(0, 0, 0, 0);
    for (QDoubleSpinBox* entry : fEntries)
        entry->clear();
}

bool GQUICMYKColoredSliderGrid::IsDragging() const
{
    return std::any_of(std::begin(fSliders), std::end(fSliders),
                       [](GQUICMYKColoredSlider* inSlider) { return inSlider->IsDragging(); });
}

void GQUICMYKColoredSliderGrid::Update(int inSource)
{
    for (int ink = 0; ink < cInkCount; ++ink) {
        if (inSource != 2 * ink) {
            GBQCSignalBlocker blocker(fSliders[ink]);
            SetSliderChannel(ink);
        }
        if (inSource != 2 * ink + 1) {
            GBQCSignalBlocker blocker(fEntries[ink]);
            fEntries[ink]->setValue(fColor[ink] * 100.0);
        }
    }
}

void GQUICMYKColoredSliderGrid::EntryChanged(int inInk)
{
    fColor[inInk] = std::min(1.0, std::max(0.0, fEntries[inInk]->value() / 100.0));
    Update(2 * inInk + 1);
    Q_EMIT ValueChanged();
}

void GQUICMYKColoredSliderGrid::SliderChanged(int inInk)
{
    fColor[inInk] = fSliders[inInk]->GetValue();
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
        entry->setFixedWidth(50);
        connect(entry, &QAbstractSpinBox::editingFinished, this, &GQUICMYKColorEntry::ValueChanged);
        fEntries[ink] = entry;
        layout->addWidget(new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cInkShortNames + ink)), 0);
        layout->addWidget(entry, 1);
        layout->addWidget(new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent)), 0);
    }
    layout->addStretch(0);
    setLayout(layout);
    updateGeometry();
    setMinimumSize(sizeHint());
}

void GQUICMYKColorEntry::GetValue(double& outC, double& outM, double& outY, double& outK) const
{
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
        fEntries[ink]->setValue(values[ink] * 100.0);
    }
}
