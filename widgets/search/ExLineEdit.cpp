/*
 * Builds a search-style line edit from a frame it paints itself, a frameless inner QLineEdit and a
 * round clear button. The outer widget takes the focus and hands focus, key and input method
 * events to the inner edit, which does the editing. The inner edit's textChanged signal shows or
 * hides the clear button. Each resize places the parts again, leaving room for a left widget if
 * there is one.
 */
#include "widgets/search/ExLineEdit.h"

#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

// ---------------------------------------------------------------------------
// ClearButton

ClearButton::ClearButton(QWidget* inParent) : QAbstractButton(inParent)
{
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Clear"));
    // Hidden at first because the edit starts empty; textChanged shows it once there is text.
    setVisible(false);
    // A click on the button does not take the keyboard focus from the edit.
    setFocusPolicy(Qt::NoFocus);
}

void ClearButton::textChanged(const QString& text)
{
    setVisible(!text.isEmpty());
}

void ClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // For w = 20, b is 8: the disc starts at 4 and is 12 wide, and the cross runs from 8 to 12.
    const int b = 2 * (w / 5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor color = isDown() ? palette().color(QPalette::Dark) : palette().color(QPalette::Mid);
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawEllipse(w / 5, w / 5, w - b, w - b);
    painter.setPen(palette().color(QPalette::Base));
    painter.drawLine(b, b, w - b, h - b);
    painter.drawLine(b, h - b, w - b, b);
}

// ---------------------------------------------------------------------------
// ExLineEdit

ExLineEdit::ExLineEdit(QWidget* inParent) : QWidget(inParent)
{
    fEdit = new QLineEdit(this);
    setStyleSheet(QStringLiteral(
        "ExLineEdit { border-width: 1px; padding: 1px; border-style: solid; border-left-color: "
        "rgb(120, 120, 120); border-right-color: rgb(120, 120, 120); border-top-color: rgb(140, "
        "140, 140); border-bottom-color: rgb(90, 90, 90); background: palette(base); "
        "border-radius: 10px; }"));
    // Takes over the inner edit's policies and colours, so that layouts and tabbing treat the
    // whole as a line edit. The palette is copied before the inner base colour is made transparent
    // below.
    setFocusPolicy(fEdit->focusPolicy());
    setSizePolicy(fEdit->sizePolicy());
    setBackgroundRole(fEdit->backgroundRole());
    setPalette(fEdit->palette());
    // Without it, input method events would not reach this widget to be passed on.
    setAttribute(Qt::WA_InputMethodEnabled);

    fEdit->setFrame(false);
    QPalette clearPalette = fEdit->palette();
    clearPalette.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::transparent));
    fEdit->setPalette(clearPalette);

    fClearButton = new ClearButton(this);
    // clear() emits textChanged with an empty text, which in turn hides the button.
    connect(fClearButton, &QAbstractButton::clicked, fEdit, &QLineEdit::clear);
    connect(fEdit, &QLineEdit::textChanged, fClearButton, &ClearButton::textChanged);
}

QString ExLineEdit::inactiveText() const
{
    return fEdit->placeholderText();
}

void ExLineEdit::setInactiveText(const QString& inText)
{
    fEdit->setPlaceholderText(inText);
}

QSize ExLineEdit::sizeHint() const
{
    // The frame is switched on just for measuring, so the hint includes room for the border the
    // outer widget draws.
    fEdit->setFrame(true);
    const QSize hint = fEdit->sizeHint();
    fEdit->setFrame(false);
    return hint;
}

QVariant ExLineEdit::inputMethodQuery(Qt::InputMethodQuery inQuery) const
{
    return fEdit->inputMethodQuery(inQuery);
}

void ExLineEdit::focusInEvent(QFocusEvent* inEvent)
{
    // Delivered directly, so the inner edit acts as focused although the outer widget holds the
    // focus.
    fEdit->event(inEvent);
    QWidget::focusInEvent(inEvent);
}

void ExLineEdit::focusOutEvent(QFocusEvent* inEvent)
{
    fEdit->event(inEvent);
    if (QCompleter* completer = fEdit->completer()) {
        // The edit drops the completer's connections when it loses focus; wire
        // them again, once only, so completion keeps working.
        connect(completer, SIGNAL(activated(QString)), fEdit, SLOT(setText(QString)),
                Qt::UniqueConnection);
        // _q_completionHighlighted is a private slot of QLineEdit, so it is connected by name
        // rather than by a member pointer.
        connect(completer, SIGNAL(highlighted(QString)), fEdit,
                SLOT(_q_completionHighlighted(QString)), Qt::UniqueConnection);
    }
    QWidget::focusOutEvent(inEvent);
}

void ExLineEdit::keyPressEvent(QKeyEvent* inEvent)
{
    // The event keeps the accept flag the edit gives it, so a key the edit ignores still travels
    // on to the parent.
    fEdit->event(inEvent);
}

void ExLineEdit::inputMethodEvent(QInputMethodEvent* inEvent)
{
    fEdit->event(inEvent);
}

bool ExLineEdit::event(QEvent* inEvent)
{
    // The edit must see ShortcutOverride to claim its editing keys before they trigger shortcuts,
    // and it alone knows the cursor and text an input method asks about.
    if (inEvent->type() == QEvent::ShortcutOverride || inEvent->type() == QEvent::InputMethodQuery)
        return fEdit->event(inEvent);
    return QWidget::event(inEvent);
}

// Shared by paintEvent and updateGeometries, so the painted frame and the contents rectangle come
// from the same description.
void ExLineEdit::initFrameOption(QStyleOptionFrame& outOption) const
{
    outOption.initFrom(this);
    outOption.rect = contentsRect();
    outOption.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &outOption, this);
    outOption.midLineWidth = 0;
    outOption.state |= QStyle::State_Sunken;
    if (fEdit->isReadOnly())
        outOption.state |= QStyle::State_ReadOnly;
    outOption.features = QStyleOptionFrame::None;
}

void ExLineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    initFrameOption(option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void ExLineEdit::resizeEvent(QResizeEvent* inEvent)
{
    updateGeometries();
    QWidget::resizeEvent(inEvent);
}

void ExLineEdit::updateGeometries()
{
    QStyleOptionFrame option;
    initFrameOption(option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int h = height();

    QRect left(r.x() - 3, 0, 0, 0);
    if (fLeftWidget != nullptr) {
        // Centred vertically in the contents; the widget keeps its own size, which sets where the
        // edit begins.
        fLeftWidget->move(r.x() - 3, (r.height() - fLeftWidget->height()) / 2 + r.y() + 1);
        left = fLeftWidget->geometry();
    }
    // With r.x() = 4, r.width() = 192 and h = 22, the edit starts at 0 and is 179 wide without a
    // left widget, or starts at 16 and is 163 wide beside one of 16. Both end at 179, so the left
    // widget takes space only from the left.
    fEdit->setGeometry(left.x() + left.width() - 1, 1, r.width() - h - left.width() + 9, h - 2);
    // A square as high as the widget, as ClearButton derives its disc from the width alone.
    fClearButton->setGeometry(width() - h, 0, h, h);
}
