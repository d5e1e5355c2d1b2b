/*
 * Paints a checkerboard that darkens towards the right and couples such a slider with a percentage
 * entry. The grid's fValue is the shared state: the slot of either widget stores the new value
 * there, calls Update with its widget's number and only then emits ValueChanged, so listeners
 * already read the new value. SetValue and Clear pass 2, which stands for neither widget.
 */
#include "ui/GQUIOpacitySlider.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/GMathLib.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorGridSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUINumericSpinBoxes.h"

namespace {

// The frame 4 pixels inside the top and bottom edges; the handle's line from
// row 5, its box from row 7 to 6 rows above the bottom.
const GQUIRampSlider::Geometry cOpacityGeometry = {4, 17, 5, 7, 6};

}  // namespace

GQUIOpacitySlider::GQUIOpacitySlider(QWidget* inParent) : GQUIRampSlider(cOpacityGeometry, inParent)
{
    setMinimumSize(100, 24);
}

void GQUIOpacitySlider::SetValue(double inValue)
{
    ShowValue(inValue);
}

void GQUIOpacitySlider::GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                                   int inIndex, int inCount, int inMaximum)
{
    // Column 50 of 100 with maximum 255 gives 0.5 x 255 = 127.5, cut to 127. BuildImage keeps the
    // index below the count, so the last column is not quite black: column 99 gives 2.
    const double t = static_cast<double>(static_cast<unsigned>(inIndex)) / static_cast<unsigned>(inCount);
    outRed = outGreen = outBlue = static_cast<unsigned char>(static_cast<int>(std::trunc((1.0 - t) * inMaximum)));
}

void GQUIOpacitySlider::BuildImage(const QRect& inArea)
{
    const int w = inArea.width();
    fImage = QImage(w, inArea.height(), QImage::Format_RGB32);
    std::vector<QRgb> first(static_cast<size_t>(w)), second(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) {
        unsigned char r = 0, g = 0, b = 0;
        GetColorAt(r, g, b, i, w, cLight);
        const QRgb light = qRgba(r, g, b, 255);
        GetColorAt(r, g, b, i, w, cDark);
        const QRgb dark = qRgba(r, g, b, 255);
        // With squares of 6, columns 0 to 5 are unshifted and 6 to 11 shifted. Rows choose between
        // the two patterns by the same rule, so two computed rows fill the whole image.
        const bool shifted = i % (2 * cSquare) > cSquare - 1;
        first[static_cast<size_t>(i)] = shifted ? dark : light;
        second[static_cast<size_t>(i)] = shifted ? light : dark;
    }
    for (int row = 0; row < fImage.height(); ++row) {
        const std::vector<QRgb>& source = row % (2 * cSquare) > cSquare - 1 ? second : first;
        std::copy(source.begin(), source.end(), reinterpret_cast<QRgb*>(fImage.scanLine(row)));
    }
}

QColor GQUIOpacitySlider::GetHandleColor(int inColumn, int inCount)
{
    unsigned char r = 0, g = 0, b = 0;
    // The handle takes the shade of the light squares in its column.
    GetColorAt(r, g, b, inColumn, inCount, cLight);
    return QColor(r, g, b);
}

// --- Grid -------------------------------------------------------------------------

GQUIOpacitySliderGrid::GQUIOpacitySliderGrid(QWidget* inParent) : QWidget(inParent), fValue(0.0)
{
    fSlider = new GQUIOpacitySlider(this);
    // Set before the connections below, so its signal does not reach the grid.
    fSlider->SetValue(0.0);
    fEntry = GQUIDoubleSpinBox::CreateCompactEntry(0, 100, 2);
    fUnitLabel = new QLabel(GQStringSupport::StringIDToQString(GQUIColorStringIDs::cPercent));
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fSlider, 0, 0);
    layout->addWidget(fEntry, 0, 1);
    layout->addWidget(fUnitLabel, 0, 2);
    layout->setColumnStretch(0, 1);
    setLayout(layout);
    connect(fEntry, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GQUIOpacitySliderGrid::OpacityEntryChanged);
    connect(fSlider, &GQUIOpacitySlider::ValueChanged, this, &GQUIOpacitySliderGrid::OpacitySliderChanged);
}

void GQUIOpacitySliderGrid::Update(int inSource)
{
    GQUIColorGridSupport::RefreshChannel(inSource, 0, fSlider, [&] { fSlider->SetValue(fValue); }, fEntry,
                                         fValue * 100.0);
}

void GQUIOpacitySliderGrid::SetValue(double inValue)
{
    // After Clear the value is 1 but the entry is empty: SetValue(1.0) must still go on and fill
    // it.
    if (!GQUIColorGridSupport::IsEntryEmpty(fEntry) && GMathLib::AreEqual(inValue, fValue))
        return;
    fValue = inValue;
    Update(2);
}

void GQUIOpacitySliderGrid::Clear()
{
    if (fValue != 1.0 || GQUIColorGridSupport::IsEntryEmpty(fEntry)) {
        fValue = 1.0;
        Update(2);
    }
    // Comes last, because showing a value fills the entry again. The entry keeps its number behind
    // the empty text and brings it back at focus-in.
    fEntry->clear();
}

void GQUIOpacitySliderGrid::OpacityEntryChanged()
{
    fValue = std::min(1.0, std::max(0.0, fEntry->value() / 100.0));
    Update(1);
    Q_EMIT ValueChanged(fValue);
}

void GQUIOpacitySliderGrid::OpacitySliderChanged()
{
    fValue = fSlider->GetValue();
    Update(0);
    Q_EMIT ValueChanged(fValue);
}
