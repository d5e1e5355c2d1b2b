/*
 * Builds rows of linked slider and numeric entry and keeps both on the same step. A row is one
 * index shared by parallel vectors of widgets, limits and step counts. A caller's value is mapped
 * from the value scale to the entry scale, snapped to a step and written to both widgets; reading
 * maps the entry back. A change in either widget reaches a slot that finds the row from sender(),
 * updates the other widget and emits SliderGridChanged. The two slots call each other through Qt's
 * signals, and this ends because Qt emits valueChanged only when a value really changes.
 */
#include "ui/GQUISliderGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "geometry/GMathLib.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUINumericSpinBoxes.h"

GQUISliderGrid::GQUISliderGrid(QWidget* inParent, unsigned inRowCount)
    : QWidget(inParent), fLayout(new QGridLayout), fRowCount(inRowCount)
{
    for (unsigned r = 0; r < inRowCount; ++r) {
        const int row = static_cast<int>(r);
        QLabel* name = new QLabel;
        QSlider* slider = new QSlider;
        slider->setMinimumWidth(50);
        slider->setOrientation(Qt::Horizontal);
        GQUIDoubleSpinBox* entry = GQUIDoubleSpinBox::CreateCompactEntry(0, 100, 0);
        QLabel* unit = new QLabel;
        fLabels.push_back(name);
        fSliders.push_back(slider);
        fEntries.push_back(entry);
        fUnitLabels.push_back(unit);
        fEntryMin.push_back(0.0);
        fEntryMax.push_back(100.0);
        fSteps.push_back(1);
        fValueMin.push_back(0.0);
        fValueMax.push_back(100.0);
        fLayout->addWidget(name, row, 0);
        fLayout->addWidget(slider, row, 1);
        fLayout->addWidget(entry, row, 2);
        fLayout->addWidget(unit, row, 3);
        // ApplyRange indexes fSliders and fEntries, so the row's widgets must have been added to
        // the vectors before this. The slots are connected after the first values are set, so
        // construction emits no SliderGridChanged.
        ApplyRange(0.0, 100.0, 1, row);
        entry->setValue(0.0);
        slider->setValue(0);
        connect(slider, &QSlider::valueChanged, this, &GQUISliderGrid::SliderChanged);
        connect(entry, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &GQUISliderGrid::EntryChanged);
    }
    fLayout->setColumnStretch(1, 1);
    // Installing the layout makes the grid the parent of the row widgets, which were created
    // without one.
    setLayout(fLayout);
    updateGeometry();
    setMinimumWidth(sizeHint().width());
}

void GQUISliderGrid::SetLabelText(const GString& inText, int inRow)
{
    fLabels[static_cast<size_t>(inRow)]->setText(GQStringSupport::ToQString(inText));
}

void GQUISliderGrid::SetUnitText(const GString& inText, int inRow)
{
    fUnitLabels[static_cast<size_t>(inRow)]->setText(GQStringSupport::ToQString(inText));
}

// inSteps counts steps per unit of the entry scale, not steps over the whole range, and must be
// above 0 because the slots divide by it. The limits are stored before ApplyRange: new limits can
// make Qt clamp the shown value and fire the slots, which read these fields.
void GQUISliderGrid::SetRange(double inMin, double inMax, int inSteps, int inRow)
{
    const size_t r = static_cast<size_t>(inRow);
    fValueMin[r] = fEntryMin[r] = inMin;
    fValueMax[r] = fEntryMax[r] = inMax;
    fSteps[r] = inSteps;
    ApplyRange(inMin, inMax, inSteps, inRow);
}

// Changes only how GetValue and SetValue translate. The entry and slider stay as they are and
// nothing is emitted, so the same entry then reads as another value.
void GQUISliderGrid::SetValueRange(double inMin, double inMax, int inRow)
{
    fValueMin[static_cast<size_t>(inRow)] = inMin;
    fValueMax[static_cast<size_t>(inRow)] = inMax;
}

void GQUISliderGrid::SetEntryRange(double inMin, double inMax, int inRow)
{
    const size_t r = static_cast<size_t>(inRow);
    fEntryMin[r] = inMin;
    fEntryMax[r] = inMax;
    ApplyRange(inMin, inMax, fSteps[r], inRow);
}

// Counts how often the steps can be divided by ten: 1 gives 0 decimals, 10 gives 1 and 100 gives
// 2.
int GQUISliderGrid::DecimalsForSteps(int inSteps)
{
    int decimals = 0;
    for (int steps = inSteps; steps > 1; steps /= 10)
        ++decimals;
    return decimals;
}

void GQUISliderGrid::ApplyRange(double inMin, double inMax, int inSteps, int inRow)
{
    const size_t r = static_cast<size_t>(inRow);
    fSliders[r]->setMinimum(0);
    // The slider always starts at 0 and ends at the number of steps in the range: -0.5 to 1.5 with
    // 10 steps per unit gives 0 to 20.
    fSliders[r]->setMaximum(static_cast<int>(WholeSteps(inMax - inMin, inMin, inMax, inSteps)));
    fEntries[r]->setMinimum(inMin);
    fEntries[r]->setMaximum(inMax);
    fEntries[r]->setDecimals(DecimalsForSteps(inSteps));
}

double GQUISliderGrid::WholeSteps(double inOffset, double inMin, double inMax, int inSteps)
{
    // The offset comes from values of the entry scale's magnitude and carries
    // their rounding: 0.29 x 100 is 28.999999999999996, which is step 29.
    const double magnitude = std::max(std::fabs(inMin), std::fabs(inMax)) * inSteps;
    return GMathLib::TruncateWithin(inOffset * inSteps, GMathLib::RoundingOf(magnitude));
}

// Note that the maximum comes before the minimum. A value between steps goes down, not to the
// nearest: 0.37 in 0..1 with 10 steps is 3.7 steps, cut to 3, giving 0.3. The inner min and max
// clamp first, so 7 gives 1 and -2 gives 0.
double GQUISliderGrid::Quantize(double inMax, double inMin, double inX, int inSteps)
{
    return WholeSteps(std::max(0.0, std::min(inX, inMax) - inMin), inMin, inMax, inSteps) / inSteps + inMin;
}

// Does not clamp; SetValue leaves that to Quantize.
double GQUISliderGrid::MapRange(double inX, double inFromMin, double inFromMax, double inToMin, double inToMax)
{
    if (inFromMax == inFromMin)
        return inToMin;
    return (inX - inFromMin) * (inToMax - inToMin) / (inFromMax - inFromMin) + inToMin;
}

// With value scale 0..1, entry scale 0..100 and 1 step per unit, 0.256 maps to 25.6 and snaps to
// 25, so GetValue then returns 0.25.
void GQUISliderGrid::SetValue(double inValue, int inRow)
{
    const size_t r = static_cast<size_t>(inRow);
    const double x = MapRange(inValue, fValueMin[r], fValueMax[r], fEntryMin[r], fEntryMax[r]);
    const double y = Quantize(fEntryMax[r], fEntryMin[r], x, fSteps[r]);
    fEntries[r]->setValue(y);
    // A changed entry has already moved the slider through EntryChanged, and this call then does
    // nothing. It still matters when the entry already held y.
    fSliders[r]->setValue(static_cast<int>(WholeSteps(y - fEntryMin[r], fEntryMin[r], fEntryMax[r], fSteps[r])));
}

double GQUISliderGrid::GetValue(int inRow) const
{
    const size_t r = static_cast<size_t>(inRow);
    return MapRange(fEntries[r]->value(), fEntryMin[r], fEntryMax[r], fValueMin[r], fValueMax[r]);
}

void GQUISliderGrid::ClearRow(int inRow)
{
    SetValue(1.0, inRow);
    // Must follow SetValue, which writes a number into the entry.
    fEntries[static_cast<size_t>(inRow)]->clear();
}

void GQUISliderGrid::SliderChanged(int)
{
    // sender() is set only while a signal is being delivered, so calling this slot directly finds
    // no row and returns.
    const auto found = std::find(fSliders.begin(), fSliders.end(), sender());
    if (found == fSliders.end())
        return;
    const size_t r = static_cast<size_t>(found - fSliders.begin());
    fEntries[r]->setValue(fEntryMin[r] + static_cast<double>(fSliders[r]->value()) / fSteps[r]);
    Q_EMIT SliderGridChanged(static_cast<int>(r));
}

void GQUISliderGrid::EntryChanged()
{
    const auto found = std::find(fEntries.begin(), fEntries.end(), sender());
    if (found == fEntries.end())
        return;
    const size_t r = static_cast<size_t>(found - fEntries.begin());
    const double c = fEntries[r]->value();
    const double y = Quantize(fEntryMax[r], fEntryMin[r], c, fSteps[r]);
    const int position = static_cast<int>(WholeSteps(y - fEntryMin[r], fEntryMin[r], fEntryMax[r], fSteps[r]));
    // The entry can show values between steps: with 50 steps per unit it has 2 decimals, so 0.37
    // is 18.5 steps, is replaced by 0.36 and puts the slider at 18.
    if (c != y)
        fEntries[r]->setValue(y);
    fSliders[r]->setValue(position);
    Q_EMIT SliderGridChanged(static_cast<int>(r));
}
