/*
 * Replaces the window frame's work with mouse, key and paint handlers that share one geometry
 * source, CloseBox. A left press either arms the close box or records the drag offset, and
 * fClosePressed then decides whether moves drag the dialog and whether the release may reject it.
 * An invalid rectangle from CloseBox means there is no close box, which also turns off closing by
 * Escape.
 */
#include "widgets/custom/GDUXFramelessDialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const int cCloseSide = 16;
const int cCloseRight = 22;
const int cCloseTop = 6;
const int cPanelInset = 4;
const int cCrossInset = 4;
const QColor cBorderColor(100, 100, 100);
const QColor cPressedColor(200, 200, 200);
}  // namespace

GDUXFramelessDialog::GDUXFramelessDialog(QWidget* inParent, Qt::WindowFlags inFlags)
    : QDialog(inParent, inFlags), fClosePressed(false), fDragX(0), fDragY(0)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    // Matches cPanelInset, so a layout starts at the edge of the painted panel.
    setContentsMargins(4, 4, 4, 4);
}

GDUXFramelessDialog::~GDUXFramelessDialog() = default;

QRect GDUXFramelessDialog::CloseBox() const
{
    if (!(windowFlags() & Qt::WindowCloseButtonHint))
        return QRect();
    const QRect area = rect();
    // In a dialog 200 pixels wide the box starts at x = 200 - 22 = 178 and y = 6, and is 16 pixels
    // square.
    return QRect(area.x() + area.width() - cCloseRight, area.y() + cCloseTop, cCloseSide, cCloseSide);
}

bool GDUXFramelessDialog::IsInCloseBox(const QPoint& inPoint) const
{
    const QRect box = CloseBox();
    // The second argument leaves out the edge pixels: a box covering x 178 to 193 accepts 179 to
    // 192.
    return box.isValid() && box.contains(inPoint, true);
}

void GDUXFramelessDialog::GetCloseBoxRect(QRect& outRect) const
{
    const QRect box = CloseBox();
    if (box.isValid())
        outRect = box;
}

void GDUXFramelessDialog::mousePressEvent(QMouseEvent* inEvent)
{
    if (!(inEvent->buttons() & Qt::LeftButton))
        return;
    if (IsInCloseBox(inEvent->pos())) {
        fClosePressed = true;
        fDragX = 0;
        fDragY = 0;
        repaint(CloseBox());
    } else {
        fClosePressed = false;
        fDragX = inEvent->pos().x();
        fDragY = inEvent->pos().y();
    }
}

void GDUXFramelessDialog::mouseMoveEvent(QMouseEvent* inEvent)
{
    if (fClosePressed || !(inEvent->buttons() & Qt::LeftButton))
        return;
    // Taking the press offset from the global position gives the new top left corner, so the
    // grabbed point stays under the cursor.
    QPoint target = inEvent->globalPos() - QPoint(fDragX, fDragY);
    // move() expects parent coordinates when the dialog is embedded as a child rather than shown
    // as a window.
    if (parentWidget() != nullptr && !isWindow())
        target = parentWidget()->mapFromGlobal(target);
    move(target);
}

void GDUXFramelessDialog::mouseReleaseEvent(QMouseEvent* inEvent)
{
    if (!fClosePressed)
        return;
    fClosePressed = false;
    // Only a release inside the box closes the dialog; sliding off it first cancels, and the
    // repaint removes the pressed colour.
    if (IsInCloseBox(inEvent->pos()))
        reject();
    else
        repaint(CloseBox());
}

void GDUXFramelessDialog::keyPressEvent(QKeyEvent* inEvent)
{
    // QDialog would reject on Escape, so the key is kept from it when there is no close box.
    if (inEvent->key() == Qt::Key_Escape && !CloseBox().isValid()) {
        inEvent->ignore();
        return;
    }
    QDialog::keyPressEvent(inEvent);
}

void GDUXFramelessDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QBrush panel = palette().brush(QPalette::Active, QPalette::Window);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        QColor colour = panel.color();
        // About half opaque; the close box below is filled with the unmodified palette brush.
        colour.setAlpha(128);
        panel.setColor(colour);
    }
    const QPen pen(QBrush(cBorderColor), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(panel);
    const QRect area = rect();
    painter.drawRoundedRect(QRect(area.x() + cPanelInset, area.y() + cPanelInset, area.width() - 2 * cPanelInset,
                                  area.height() - 2 * cPanelInset),
                            8, 8, Qt::AbsoluteSize);

    const QRect box = CloseBox();
    if (!box.isValid())
        return;
    painter.setBrush(fClosePressed ? QBrush(cPressedColor) : palette().brush(QPalette::Active, QPalette::Window));
    painter.drawEllipse(box);
    // Both strokes stay 4 pixels inside the box: with x from 178 to 193 they run from 182 to 189.
    painter.drawLine(box.left() + cCrossInset, box.top() + cCrossInset, box.right() - cCrossInset,
                     box.bottom() - cCrossInset);
    painter.drawLine(box.left() + cCrossInset, box.bottom() - cCrossInset, box.right() - cCrossInset,
                     box.top() + cCrossInset);
}
