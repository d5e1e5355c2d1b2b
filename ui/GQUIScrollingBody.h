// GQUIScrollingBody: the body of a window (its controls above the row of
// buttons) in a scroll area of its own, for a window that may be larger
// than its screen (GQUIWindow::MakeScrollingBody sizes the window). Where
// the window has the room, the area is exactly as large as the body, with
// neither frame nor scroll bars, and the window looks as it would without
// it. Where the window is limited to its screen, the body keeps its size
// (its controls are never squeezed below the size that shows their texts
// whole; they take more room where there is more) and scrolls, with a
// scroll bar only in the direction that needs one; the control that takes
// the keyboard focus (Tab walking the controls, a click) is scrolled wholly
// into view. The area itself never takes the focus.
//
// The area shows or hides its bars as soon as it lays the body out (Qt's
// own bars wait for a queued call). Qt lays out the window around a scroll
// area only from the event loop: a change that must take effect at once
// (a pane opening, the focus coming into the body) lays out what waits
// first (GQUISupport::LayOutNow).
#pragma once

#include <QScrollArea>

class GQUIScrollingBody : public QScrollArea {
    Q_OBJECT
public:
    // The area takes the body as its widget.
    explicit GQUIScrollingBody(QWidget* inBody, QWidget* inParent = nullptr);
    ~GQUIScrollingBody() override;

    // The body's own size hint: the area takes no room of its own.
    QSize sizeHint() const override;
    // The smallest size the body is laid out in, its size hint: in a
    // smaller area it scrolls.
    QSize GetBodyMinimum() const;
    // The room the scroll bars take: the vertical bar's width and the
    // horizontal bar's height.
    QSize GetScrollBarExtents() const;
    // Scrolls the least that puts the widget of the body wholly in view,
    // with a little of what lies around it; a widget larger than the view
    // shows its top left part.
    void ShowWhole(const QWidget* inWidget);

protected:
    // A change of the body's size hint is a change of the area's.
    bool eventFilter(QObject* inObject, QEvent* inEvent) override;
    bool event(QEvent* inEvent) override;
    // Tab within the body: QScrollArea's own centres a control wider than
    // the view, cutting off its start; the control took the focus in view.
    bool focusNextPrevChild(bool inNext) override;

private Q_SLOTS:
    void OnFocusChanged(QWidget* inOld, QWidget* inNow);

private:
    // Shows the bars the body needs in the area's size, and only those: a
    // vertical one where the body is taller than the area, a horizontal one
    // where it is wider than the room the vertical one leaves.
    void ShowNeededBars();
};
