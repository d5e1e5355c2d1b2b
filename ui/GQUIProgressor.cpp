#include "ui/GQUIProgressor.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUISupport.h"

namespace {

void PumpWithoutUserInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

GQUIProgressor::GQUIProgressor(bool inIndeterminate, const GString& inTitle)
    : GQUIWindow(inTitle, false),
      fBar(nullptr),
      fTextLabel(nullptr),
      fNextUpdateValue(0),
      fIndeterminate(inIndeterminate),
      fCyclePosition(0)
{
    SetGeometryPersistence(false);
    fBar = new QProgressBar(this);
    if (fIndeterminate) {
        fBar->setValue(0);
        fBar->setMinimum(0);
        fBar->setMaximum(100);
        fBar->setTextVisible(false);
    }
    fTextLabel = new QLabel;
    // One line even while empty: the first text does not make the window grow.
    fTextLabel->setMinimumHeight(fTextLabel->fontMetrics().height());
    auto* layout = new QVBoxLayout;
    layout->addWidget(fTextLabel);
    layout->addWidget(fBar);
    setLayout(layout);
    // The screen under the cursor; the primary one when the cursor is on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    FitToContents(screen);
    const QRect r = screen->geometry();
    move(r.right() - width() - cRightMargin, r.bottom() - height() - cBottomMargin);
    show();
}

GQUIProgressor::~GQUIProgressor() = default;

int64_t GQUIProgressor::ComputeNextUpdateValue(int32_t inValue, int32_t inMaximum)
{
    // In 64 bits: (k + 1) * m passes the 32-bit range once m is above about
    // two million.
    if (inMaximum <= 0)
        return 0;
    const int64_t m = inMaximum;
    int64_t t = m;
    if (inValue > 0) {
        const int64_t k = static_cast<int64_t>(inValue * 1000.0 / m);
        t = (k + 1) * m;
    }
    return static_cast<int64_t>(t / 1000.0);
}

void GQUIProgressor::ValueChangedSelf()
{
    if (fIndeterminate) {
        if (fCyclePosition >= 100)
            fCyclePosition = 0;
        fBar->setValue(fCyclePosition++);
    } else if (GetValue() > fNextUpdateValue || (GetValue() >= GetMaximum() && GetMaximum() > 0)) {
        // The thousandth rule leaves the last thousandth to the value past
        // the maximum: the bar is full when the work is.
        fBar->setValue(GetValue());
        fNextUpdateValue = ComputeNextUpdateValue(GetValue(), GetMaximum());
    }
    repaint();
}

void GQUIProgressor::MaximumChangedSelf()
{
    if (!fIndeterminate) {
        fBar->setMaximum(GetMaximum());
        fNextUpdateValue = ComputeNextUpdateValue(GetValue(), GetMaximum());
    }
    PumpWithoutUserInput();
}

void GQUIProgressor::SetTextSelf()
{
    fTextLabel->setText(GQStringSupport::ToQString(GetText()));
    FitToContents(screen());
    PumpWithoutUserInput();
}

void GQUIProgressor::FitToContents(const QScreen* inScreen)
{
    const QSize frameExtra = frameGeometry().size() - size();
    const QSize needed = QSize(cWidth, cHeight)
                             .expandedTo(layout()->totalMinimumSize())
                             .boundedTo(inScreen->availableGeometry().size() - frameExtra);
    if (needed == minimumSize() && needed == maximumSize())
        return;
    const QPoint corner = geometry().bottomRight();
    setFixedSize(needed);
    move(pos() + corner - geometry().bottomRight());
    GQUISupport::KeepOnScreen(this);
}
