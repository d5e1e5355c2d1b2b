#include "ui/GQUIScrollingBody.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "ui/GQUISupport.h"

namespace {

// The scroll position that shows the span [inStart, inStart + inLength) in
// a view of inView from inValue on, moved as little as possible; the span's
// start where the span is longer than the view.
int ScrolledTo(int inValue, int inStart, int inLength, int inView)
{
    if (inStart + inLength > inValue + inView)
        inValue = inStart + inLength - inView;
    if (inStart < inValue)
        inValue = inStart;
    return inValue;
}

Qt::ScrollBarPolicy Shown(bool inShown)
{
    return inShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

}  // namespace

GQUIScrollingBody::GQUIScrollingBody(QWidget* inBody, QWidget* inParent) : QScrollArea(inParent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The body takes the room the area has, but never less than its own
    // size hint: where the area is smaller, the body scrolls rather than
    // squeezing its controls below the size that shows their texts whole.
    inBody->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWidgetResizable(true);
    setWidget(inBody);
    connect(qApp, &QApplication::focusChanged, this, &GQUIScrollingBody::OnFocusChanged);
}

GQUIScrollingBody::~GQUIScrollingBody()
{
    // The body's controls are destroyed after this part of the area, and
    // the focus leaves them as they go.
    disconnect(qApp, &QApplication::focusChanged, this, &GQUIScrollingBody::OnFocusChanged);
}

QSize GQUIScrollingBody::sizeHint() const
{
    // QScrollArea's own hint is bounded to a few dozen lines of text.
    const int frame = 2 * frameWidth();
    const QWidget* body = widget();
    return (body != nullptr ? body->sizeHint() : QSize(0, 0)) + QSize(frame, frame);
}

QSize GQUIScrollingBody::GetBodyMinimum() const
{
    const QWidget* body = widget();
    if (body == nullptr)
        return QSize(0, 0);
    const int frame = 2 * frameWidth();
    return body->sizeHint().expandedTo(body->minimumSize()) + QSize(frame, frame);
}

QSize GQUIScrollingBody::GetScrollBarExtents() const
{
    // What the area gives its bars when it lays them out.
    return QSize(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
}

void GQUIScrollingBody::ShowNeededBars()
{
    // The bars' own "as needed" waits for a queued call after each change
    // of their ranges: until then the view has the wrong size.
    const QSize body = GetBodyMinimum();
    const QSize room = size();
    const QSize bars = GetScrollBarExtents();
    bool down = body.height() > room.height();
    const bool across = body.width() > room.width() - (down ? bars.width() : 0);
    down = down || (across && body.height() > room.height() - bars.height());
    if (verticalScrollBarPolicy() != Shown(down))
        setVerticalScrollBarPolicy(Shown(down));
    if (horizontalScrollBarPolicy() != Shown(across))
        setHorizontalScrollBarPolicy(Shown(across));
}

void GQUIScrollingBody::ShowWhole(const QWidget* inWidget)
{
    // QScrollArea::ensureWidgetVisible brings only the text cursor of an
    // edit (a spin box's too) into view, not the whole box.
    const QWidget* body = widget();
    if (body == nullptr || inWidget == nullptr || !body->isAncestorOf(inWidget))
        return;
    const int margin = fontMetrics().height() / 2;
    const QRect shown =
        QRect(inWidget->mapTo(body, QPoint(0, 0)), inWidget->size()).adjusted(-margin, -margin, margin, margin);
    const QSize view = viewport()->size();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    across->setValue(ScrolledTo(across->value(), shown.left(), shown.width(), view.width()));
    down->setValue(ScrolledTo(down->value(), shown.top(), shown.height(), view.height()));
}

bool GQUIScrollingBody::eventFilter(QObject* inObject, QEvent* inEvent)
{
    // A layout request of the body (its contents changed) is one of the
    // area's too, handled in the same pass of the event loop: the area lays
    // the body out afresh, also where its own size stays, and the window's
    // layout takes the body's new size hint.
    if (inObject == widget() && inEvent->type() == QEvent::LayoutRequest)
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    return QScrollArea::eventFilter(inObject, inEvent);
}

bool GQUIScrollingBody::event(QEvent* inEvent)
{
    switch (inEvent->type()) {
    case QEvent::LayoutRequest:
        // A request of the body's own or of the area's view, whose layout
        // made a change of the body's size hint: the window's layout takes
        // it (and the window its size, on its own request).
        updateGeometry();
        ShowNeededBars();
        break;
    case QEvent::Resize:
        // Before the area lays out its bars, its view and the body.
        ShowNeededBars();
        break;
    case QEvent::Show: {
        // Bars chosen while the area was hidden are laid out now.
        const bool handled = QScrollArea::event(inEvent);
        QEvent request(QEvent::LayoutRequest);
        event(&request);
        return handled;
    }
    default: break;
    }
    return QScrollArea::event(inEvent);
}

bool GQUIScrollingBody::focusNextPrevChild(bool inNext)
{
    return QWidget::focusNextPrevChild(inNext);
}

void GQUIScrollingBody::OnFocusChanged(QWidget*, QWidget* inNow)
{
    const QWidget* body = widget();
    if (inNow == nullptr || body == nullptr || !body->isAncestorOf(inNow))
        return;
    // Where the focus came with a change of the layout (a pane opened and
    // its control focused), the control is placed first.
    GQUISupport::LayOutNow(inNow);
    ShowWhole(inNow);
}
