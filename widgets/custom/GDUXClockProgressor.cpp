/*
 * Draws a clock-like indicator from two independent values: an angle advanced by a chain of
 * single-shot timers, and a fraction taken from the progressor base. Start sets the running flag
 * and schedules the first tick; each UpdateProgress turns the ring, repaints and schedules the
 * next tick while the flag holds. The mutex guards the flag and the fraction, but not the angle.
 */
#include "widgets/custom/GDUXClockProgressor.h"

#include <QConicalGradient>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTimer>

namespace {
const int cTickMilliseconds = 300;
const int cAngleStep = 15;
const int cMinimumSide = 28;
}  // namespace

GDUXClockProgressor::GDUXClockProgressor(QWidget* inParent)
    : QWidget(inParent), fAngle(0), fRunning(false), fFraction(0.0)
{
}

GDUXClockProgressor::~GDUXClockProgressor() = default;

QSize GDUXClockProgressor::minimumSizeHint() const { return QSize(cMinimumSide, cMinimumSide); }

double GDUXClockProgressor::GetFraction() const
{
    QMutexLocker lock(&fLock);
    return fFraction;
}

bool GDUXClockProgressor::IsRunning() const
{
    QMutexLocker lock(&fLock);
    return fRunning;
}

void GDUXClockProgressor::Start()
{
    {
        QMutexLocker lock(&fLock);
        fRunning = true;
    }
    ScheduleTick();
}

void GDUXClockProgressor::End()
{
    // A tick already scheduled still fires: it turns the ring and repaints once more, then finds
    // the flag cleared and ends the chain.
    QMutexLocker lock(&fLock);
    fRunning = false;
}

void GDUXClockProgressor::UpdateProgress()
{
    // Wraps at a full turn, 345 + 15 giving 0, so 24 ticks make one round.
    fAngle = (fAngle + cAngleStep) % 360;
    update();
    bool running;
    {
        // The lock covers only the copy of the flag.
        QMutexLocker lock(&fLock);
        running = fRunning;
    }
    if (running)
        ScheduleTick();
}

void GDUXClockProgressor::ScheduleTick()
{
    QTimer::singleShot(cTickMilliseconds, this, &GDUXClockProgressor::UpdateProgress);
}

void GDUXClockProgressor::ValueChangedSelf()
{
    QMutexLocker lock(&fLock);
    // A maximum of 0 makes any positive value infinite, that is complete.
    const double part = static_cast<double>(GetValue()) / static_cast<double>(GetMaximum());
    // The fraction never falls: after 3 of 4 (0.75) a report of 2 of 4 is ignored. The negated
    // test also rejects the NaN of 0 divided by 0.
    if (!(part > fFraction))
        return;
    fFraction = part > 1.0 ? 1.0 : part;
    if (fFraction == 1.0)
        fRunning = false;
}

void GDUXClockProgressor::paintEvent(QPaintEvent* inEvent)
{
    const QRect area = inEvent->rect();
    QPainter painter(this);
    painter.setOpacity(0.7);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = qMin(area.width(), area.height()) / 2;
    const QPoint c = area.center();

    // Conical gradient angles grow counter-clockwise, so subtracting the angle turns the ring
    // clockwise.
    QConicalGradient gradient(c, 360 - fAngle);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(0.4, Qt::gray);
    gradient.setColorAt(1, Qt::lightGray);
    painter.setPen(QPen(QBrush(gradient), 2, Qt::DotLine, Qt::SquareCap, Qt::RoundJoin));
    painter.drawEllipse(c, r - 2, r - 2);

    painter.setPen(QPen(Qt::black));
    painter.drawEllipse(c, r - 6, r - 6);
    painter.drawLine(c.x() - r + 4, c.y(), c.x() + r - 4, c.y());
    painter.drawLine(c.x(), c.y() - r + 4, c.x(), c.y() + r - 4);

    QMutexLocker lock(&fLock);
    QPainterPath sector(c);
    // Qt measures arcs from three o'clock counter-clockwise: 90 is twelve o'clock and a negative
    // sweep runs clockwise. A fraction of 0.25 sweeps -90 degrees.
    sector.arcTo(QRectF(c.x() - r + 6, c.y() - r + 6, 2 * r - 12, 2 * r - 12), 90, -360 * fFraction);
    sector.closeSubpath();
    painter.fillPath(sector, QBrush(Qt::green));
}
