/*
 * Keeps one colour in step across a disc, a strip and a slider grid. A change in one view updates
 * fColor, emits ValueChanged, then refreshes the others. The panes' SetColor is silent, but
 * setting a grid row can call ColorChanged, so one edit may emit ValueChanged several times.
 */
#include "ui/GQUIColorWheel.h"

#include <QHBoxLayout>
#include <QSlider>
#include <algorithm>

#include "io/GStringPool.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "ui/GQUIColorPanes.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUISliderGrid.h"

namespace {

enum : int { cHueRow, cSaturationRow, cBrightnessRow, cRowCount, cStepsPerUnit = 100 };

}  // namespace

GQUIColorWheel::GQUIColorWheel(QWidget* inParent)
    : QWidget(inParent), fHSPane(new GQUIHSPane(this)), fVPane(new GQUIVPane(this)),
      fGrid(new GQUISliderGrid(nullptr, cRowCount))
{
    using namespace GQUIColorStringIDs;
    fGrid->SetLabelText(GStringPool::GetString(cHue), cHueRow);
    // The range stops short of -180 because that is the same hue as 180, the value HueToDegrees
    // gives for 0.5.
    fGrid->SetRange(-179.99, 180, cStepsPerUnit, cHueRow);
    fGrid->SetUnitText(GStringPool::GetString(cDegrees), cHueRow);
    const int32_t names[] = {cSaturation, cBrightness};
    for (int row = cSaturationRow; row <= cBrightnessRow; ++row) {
        fGrid->SetLabelText(GStringPool::GetString(names[row - cSaturationRow]), row);
        fGrid->SetRange(0, 1, cStepsPerUnit, row);
        fGrid->SetEntryRange(0, 100, row);
        fGrid->SetUnitText(GStringPool::GetString(cPercent), row);
    }
    // The keys move a slider by one shown unit (a degree or a percent), ten
    // with the page keys, not by its hundredth steps.
    for (int row = cHueRow; row < cRowCount; ++row) {
        fGrid->GetSlider(row)->setSingleStep(cStepsPerUnit);
        fGrid->GetSlider(row)->setPageStep(10 * cStepsPerUnit);
    }
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fHSPane, 0);
    layout->addWidget(fVPane, 0);
    layout->addWidget(fGrid, 1);
    setLayout(layout);
    connect(fGrid, &GQUISliderGrid::SliderGridChanged, this, &GQUIColorWheel::ColorChanged);
    connect(fHSPane, &GQUIHSPane::ValueChanged, this, &GQUIColorWheel::HSPaneChanged);
    connect(fVPane, &GQUIVPane::ValueChanged, this, &GQUIColorWheel::VPaneChanged);
}

double GQUIColorWheel::HueToDegrees(double inHue)
{
    // For example, 0.25 becomes 90 and 0.75 becomes -90.
    return (inHue > 0.5 ? inHue - 1.0 : inHue) * 360.0;
}

void GQUIColorWheel::SetGridRows()
{
    double h = 0, s = 0, v = 0;
    // All three components are read before the first row is set: that SetValue may run
    // ColorChanged, which rebuilds fColor from rows still holding old values. The locals keep the
    // target until the last row is in.
    fColor.GetHSV(h, s, v);
    fGrid->SetValue(HueToDegrees(h), cHueRow);
    fGrid->SetValue(s, cSaturationRow);
    fGrid->SetValue(v, cBrightnessRow);
}

void GQUIColorWheel::SetColor(const GScreenColor& inColor)
{
    fColor = inColor;
    // The grid goes first, so the panes then show the colour as the grid snapped it.
    SetGridRows();
    fHSPane->SetColor(fColor);
    fVPane->SetColor(fColor);
}

void GQUIColorWheel::Clear()
{
    fHSPane->SetColor(GScreenColor(1.0, 1.0, 1.0));
    fVPane->SetColor(GScreenColor(1.0, 1.0, 1.0));
    // Without the blocker, clearing a row could reach ColorChanged and overwrite the kept colour.
    GBQCSignalBlocker blocker(fGrid);
    for (int row = 0; row < cRowCount; ++row)
        fGrid->ClearRow(row);
}

void GQUIColorWheel::HSPaneChanged()
{
    fColor = fHSPane->GetColor();
    Q_EMIT ValueChanged();
    // The disc's picture is still valid and only its marker moves, while the strip depends on hue
    // and saturation and needs SetColor to rebuild.
    fHSPane->update();
    fVPane->SetColor(fColor);
    SetGridRows();
}

void GQUIColorWheel::VPaneChanged()
{
    fColor = fVPane->GetColor();
    Q_EMIT ValueChanged();
    fVPane->update();
    // The disc is drawn at the colour's brightness, so here it is the one to rebuild.
    fHSPane->SetColor(fColor);
    SetGridRows();
}

void GQUIColorWheel::ColorChanged()
{
    // Undoes HueToDegrees: 180 gives 0.5, and -90 gives -0.25, which becomes 0.75.
    double hue = std::min(1.0, fGrid->GetValue(cHueRow) / 360.0);
    if (hue < 0.0)
        hue += 1.0;
    hue = std::max(0.0, hue);
    fColor.SetHSV(hue, fGrid->GetValue(cSaturationRow), fGrid->GetValue(cBrightnessRow));
    Q_EMIT ValueChanged();
    // Any row may have changed, so both pictures are rebuilt.
    fHSPane->SetColor(fColor);
    fVPane->SetColor(fColor);
}
