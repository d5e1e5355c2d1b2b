/*
 * Keeps a slider and a percentage entry in step over one grey value, held in fValue as a fraction.
 * A user edit reaches one of the two changed slots, which stores the value, passes its own source
 * to Update and emits ValueChanged. SetValue and Clear take the same path with cNoSource and leave
 * out the signal.
 */
#include "ui/GQUIGrayColoredSliderGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "geometry/GMathLib.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorGridSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUIColoredSlider.h"
#include "ui/GQUINumericSpinBoxes.h"


GQUIGrayColoredSliderGrid::GQUIGrayColoredSliderGrid(QWidget* inParent, const GString& inLabel, int inRampMode)
    : QWidget(inParent), fValue(0.0)
{
    fLabel = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cBrightness));
    fSlider = new GQUIGrayColoredSlider;
    fSlider->SetValue(0.0);
    fEntry = GQUIDoubleSpinBox::CreateCompactEntry(0, 100, 2);
    fUnitLabel = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 4, 0);
    row->addWidget(fLabel, 0);
    row->addWidget(fSlider, 1);
    row->addWidget(fEntry, 0);
    row->addWidget(fUnitLabel, 0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addStretch();
    setLayout(column);

    // An empty label keeps the brightness text set above and, in cRampByLabel mode, the slider's
    // own ramp direction as well.
    const bool hasLabel = !inLabel.IsEmpty();
    if (hasLabel)
        fLabel->setText(GQStringSupport::ToQString(inLabel));
    const bool whiteToBlack =
        inRampMode == cRampWhiteToBlack || (inRampMode == cRampByLabel && hasLabel);
    if (whiteToBlack) {
        fSlider->SetStartGray(1.0);
        fSlider->SetEndGray(0.0);
    }

    connect(fEntry, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GQUIGrayColoredSliderGrid::GrayEntryChanged);
    connect(fSlider, &GQUIColoredSlider::ValueChanged, this, &GQUIGrayColoredSliderGrid::GraySliderChanged);
}

void GQUIGrayColoredSliderGrid::SetValue(double inValue)
{
    // An emptied entry forces the refresh: after Clear, fValue is 0 and the entry is blank, so
    // SetValue(0.0) must still get through.
    if (!GQUIColorGridSupport::IsEntryEmpty(fEntry) && GMathLib::AreEqual(inValue, fValue))
        return;
    fValue = inValue;
    Update(cNoSource);
}

double GQUIGrayColoredSliderGrid::GetValue() const
{
    return fSlider->GetValue();
}

void GQUIGrayColoredSliderGrid::Clear()
{
    if (fValue != 0.0 || GQUIColorGridSupport::IsEntryEmpty(fEntry)) {
        fValue = 0.0;
        Update(cNoSource);
    }
    // Blanked after the refresh, which is handed a number for this entry.
    fEntry->clear();
}

bool GQUIGrayColoredSliderGrid::IsDragging() const
{
    return fSlider->IsDragging();
}

void GQUIGrayColoredSliderGrid::Update(int inSource)
{
    // The one channel: source 0 is the slider, 1 the entry.
    GQUIColorGridSupport::RefreshChannel(inSource, 0, fSlider, [&] { fSlider->SetValue(fValue); }, fEntry,
                                         fValue * 100.0);
}

void GQUIGrayColoredSliderGrid::GrayEntryChanged()
{
    // 37.5 in the entry becomes 0.375. The clamp also holds when a caller widens the entry's range
    // through GetEntry.
    fValue = std::min(1.0, std::max(0.0, fEntry->value() / 100.0));
    Update(cSourceEntry);
    Q_EMIT ValueChanged();
}

void GQUIGrayColoredSliderGrid::GraySliderChanged()
{
    fValue = fSlider->GetValue();
    Update(cSourceSlider);
    Q_EMIT ValueChanged();
}
