#include "ui/GQUIOpacitySlider.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/GMathLib.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIColorStringIDs.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUISliderHandle.h"

GQUIOpacitySlider::GQUIOpacitySlider(QWidget* inParent) : QWidget(inParent), fValue(0.0)
{
    setMinimumSize(100, 24);
}

void GQUIOpacitySlider::SetValue(double inValue)
{
    fValue = inValue;
    update();
    Q_EMIT ValueChanged(fValue);
}

bool GQUIOpacitySlider::NeedsNewImage(const QRect& inArea) const
{
    return fImage.width() != inArea.width() || fImage.height() != inArea.height();
}

void GQUIOpacitySlider::GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                                   int inIndex, int inCount, int inMaximum)
{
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
        const bool shifted = i % (2 * cSquare) > cSquare - 1;
        first[static_cast<size_t>(i)] = shifted ? dark : light;
        second[static_cast<size_t>(i)] = shifted ? light : dark;
    }
    for (int row = 0; row < fImage.height(); ++row) {
        const std::vector<QRgb>& source = row % (2 * cSquare) > cSquare - 1 ? second : first;
        std::copy(source.begin(), source.end(), reinterpret_cast<QRgb*>(fImage.scanLine(row)));
    }
}

void GQUIOpacitySlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (w < 20 || h < 17) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    const bool enabled = isEnabled();
    painter.setPen(enabled ? Qt::black : Qt::darkGray);
    painter.drawRect(QRect(4, 4, w - 5, h - 5));
    const QRect area(5, 5, w - 6, h - 6);
    if (area.width() <= 0)
        return;
    if (NeedsNewImage(area))
        BuildImage(area);
    painter.drawImage(area, fImage);
    const int p = static_cast<int>(std::trunc(fValue * (fImage.width() - 1)));
    unsigned char r = 0, g = 0, b = 0;
    GetColorAt(r, g, b, p, fImage.width(), cLight);
    QColor handle;
    handle.setRgbF(r / 255.0, g / 255.0, b / 255.0, 1.0);
    GQUISliderHandle::Draw(painter, p, 5, 7, h - 6, h, handle, enabled);
}

void GQUIOpacitySlider::mousePressEvent(QMouseEvent* inEvent)
{
    if (!isEnabled())
        return;
    const QPoint pos = inEvent->pos();
    if (pos.y() < 5 || pos.y() > height() - 5 || pos.x() < 5 || pos.x() > width() - 5 ||
        inEvent->button() != Qt::LeftButton)
        return;
    fValue = static_cast<double>(pos.x() - 5) / (width() - 10);
    update();
    Q_EMIT ValueChanged(fValue);
}

void GQUIOpacitySlider::mouseMoveEvent(QMouseEvent* inEvent)
{
    if (!isEnabled() || inEvent->buttons() != Qt::LeftButton)
        return;
    const int x = inEvent->pos().x();
    if (x <= 4)
        fValue = 0.0;
    else if (x > width() - 5)
        fValue = 1.0;
    else
        fValue = static_cast<double>(x - 5) / (width() - 10);
    update();
    Q_EMIT ValueChanged(fValue);
}

// --- Grid -------------------------------------------------------------------------

GQUIOpacitySliderGrid::GQUIOpacitySliderGrid(QWidget* inParent) : QWidget(inParent), fValue(0.0)
{
    fSlider = new GQUIOpacitySlider(this);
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

bool GQUIOpacitySliderGrid::IsEntryEmpty() const
{
    return fEntry->findChild<QLineEdit*>()->text().isEmpty();
}

void GQUIOpacitySliderGrid::Update(int inSource)
{
    if (inSource != 0) {
        GBQCSignalBlocker blocker(fSlider);
        fSlider->SetValue(fValue);
    }
    if (inSource != 1) {
        GBQCSignalBlocker blocker(fEntry);
        fEntry->setValue(fValue * 100.0);
    }
}

void GQUIOpacitySliderGrid::SetValue(double inValue)
{
    if (!IsEntryEmpty() && GMathLib::AreEqual(inValue, fValue))
        return;
    fValue = inValue;
    Update(2);
}

void GQUIOpacitySliderGrid::Clear()
{
    if (fValue != 1.0 || IsEntryEmpty()) {
        fValue = 1.0;
        Update(2);
    }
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
