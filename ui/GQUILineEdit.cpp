/*
 * Line edits that share their keys or their space with other widgets, a painted separator line,
 * and helpers for text and focus. The first line edit asks for its completer's popup before it
 * handles a key or lets the focus move. In the second, showing or hiding an end widget, or moving
 * or resizing the edit, runs PositionWidgets, which turns the current widths into style-sheet
 * padding and places the widgets. The text helpers write only when the content differs.
 */
#include "ui/GQUILineEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUISupport.h"

GQUILineEdit::GQUILineEdit(QWidget* inParent) : QLineEdit(inParent) {}

GQUILineEdit::GQUILineEdit(const QString& inText, QWidget* inParent) : QLineEdit(inText, inParent) {}

GQUILineEdit::~GQUILineEdit() = default;

bool GQUILineEdit::IsPopupVisible() const
{
    QCompleter* completer = this->completer();
    return completer != nullptr && completer->popup() != nullptr && completer->popup()->isVisible();
}

// The completer passes keys pressed in its popup to the line edit first and acts on them only if
// they come back unaccepted. Accepting Return here would keep the popup from choosing its entry.
void GQUILineEdit::keyPressEvent(QKeyEvent* inEvent)
{
    if (IsPopupVisible()) {
        switch (inEvent->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            inEvent->ignore();  // the popup handles them
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(inEvent);
}

// Qt tries this for Tab and Backtab before keyPressEvent. False keeps the focus in place, and the
// key goes on to keyPressEvent, which leaves it to the popup.
bool GQUILineEdit::focusNextPrevChild(bool inNext)
{
    if (IsPopupVisible())
        return false;
    return QWidget::focusNextPrevChild(inNext);
}

GQUILineEditWithWidgets::GQUILineEditWithWidgets(QWidget* inLeft, QWidget* inRight, QWidget* inParent)
    : QLineEdit(inParent), fLeft(inLeft), fRight(inRight)
{
    fBaseSize = QSize(50, minimumSizeHint().height());
    Adopt(fLeft);
    Adopt(fRight);
}

GQUILineEditWithWidgets::~GQUILineEditWithWidgets() = default;

void GQUILineEditWithWidgets::Adopt(QWidget* inWidget)
{
    if (inWidget == nullptr)
        return;
    inWidget->setParent(this);
    // Needed after the change of parent: a child that was never explicitly hidden would be shown
    // together with the line edit.
    inWidget->hide();
    inWidget->installEventFilter(this);
}

// Hiding the old widget before PositionWidgets removes its padding while the slot still points to
// a live object; only then is it deleted. The new one arrives hidden and takes no room until it is
// made visible. Null just empties the slot.
void GQUILineEditWithWidgets::Replace(QWidget*& ioSlot, QWidget* inWidget)
{
    if (ioSlot != nullptr) {
        ioSlot->setVisible(false);
        PositionWidgets();
        delete ioSlot;
    }
    ioSlot = inWidget;
    Adopt(inWidget);
}

void GQUILineEditWithWidgets::SetLeftWidget(QWidget* inWidget)
{
    Replace(fLeft, inWidget);
}

void GQUILineEditWithWidgets::SetRightWidget(QWidget* inWidget)
{
    Replace(fRight, inWidget);
}

void GQUILineEditWithWidgets::SetLeftWidgetVisible(bool inVisible)
{
    if (fLeft != nullptr) {
        fLeft->setVisible(inVisible);
        PositionWidgets();
    }
}

void GQUILineEditWithWidgets::SetRightWidgetVisible(bool inVisible)
{
    if (fRight != nullptr) {
        fRight->setVisible(inVisible);
        PositionWidgets();
    }
}

// isHidden reports an explicit hide, so a widget switched on before the line edit itself is on
// screen already gets its padding; isVisible would miss it.
bool GQUILineEditWithWidgets::IsLeftWidgetHidden() const
{
    return fLeft == nullptr || fLeft->isHidden();
}

bool GQUILineEditWithWidgets::IsRightWidgetHidden() const
{
    return fRight == nullptr || fRight->isHidden();
}

int GQUILineEditWithWidgets::FrameWidth() const
{
    return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

void GQUILineEditWithWidgets::PositionWidgets()
{
    // Setting a style sheet polishes the whole widget again: only on a change,
    // since this runs on every move and resize.
    if (IsLeftWidgetHidden() && IsRightWidgetHidden()) {
        if (!styleSheet().isEmpty())
            setStyleSheet(QString());
        return;
    }
    const int frame = FrameWidth();
    const int available = width() - 2 * frame;
    QSize left = IsLeftWidgetHidden() ? QSize(0, 0) : fLeft->sizeHint();
    QSize right = IsRightWidgetHidden() ? QSize(0, 0) : fRight->sizeHint();
    int needed = left.width() + right.width();
    if (left.width() >= 1 && right.width() >= 1)
        needed += frame;
    // Only the left widget gives way, down to 20 pixels. With 96 available, widths of 70 and 40
    // and a frame of 2 need 112, so the left shrinks by 16 to 54.
    if (available < needed)
        left.setWidth(qMax(20, left.width() - (needed - available)));
    const QString sheet = QStringLiteral("QLineEdit { padding-left: %1px; padding-right: %2px; } ")
                              .arg(left.width())
                              .arg(right.width());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    const QRect r = rect();
    if (!IsLeftWidgetHidden())
        fLeft->setGeometry(r.left() + frame, (r.bottom() - left.height() + 1) / 2, left.width(), left.height());
    if (!IsRightWidgetHidden())
        fRight->setGeometry(r.right() - frame - right.width(), (r.bottom() - right.height() + 1) / 2, right.width(),
                            right.height());
}

// Hidden widgets count too, so the result does not change when one is shown. With a frame of 2 and
// widths of 30 and 25, kind 3 gives 6 + 55 = 61; kind 1 gives 36, raised to 50.
int GQUILineEditWithWidgets::GetMinimumWidth(int inKind) const
{
    const int left = fLeft != nullptr ? fLeft->sizeHint().width() : 0;
    const int right = fRight != nullptr ? fRight->sizeHint().width() : 0;
    int b = 2 * (FrameWidth() + 1);
    switch (inKind) {
    case 1: b += left; break;
    case 2: b += right; break;
    case 3: b += left + right; break;
    case 4: b += qMax(left, right); break;
    default: b = fBaseSize.width(); break;
    }
    return qMax(b, fBaseSize.width());
}

int GQUILineEditWithWidgets::GetMinimumHeight(int inKind) const
{
    const int left = fLeft != nullptr ? fLeft->sizeHint().height() : 0;
    const int right = fRight != nullptr ? fRight->sizeHint().height() : 0;
    int b = 2 * (FrameWidth() + 1);
    switch (inKind) {
    case 1: b += left; break;
    case 2: b += right; break;
    case 3:
    case 4: b += qMax(left, right); break;
    default: b = fBaseSize.height(); break;
    }
    return qMax(b, fBaseSize.height());
}

bool GQUILineEditWithWidgets::event(QEvent* inEvent)
{
    bool result = QLineEdit::event(inEvent);
    if (inEvent->type() == QEvent::Move || inEvent->type() == QEvent::Resize)
        PositionWidgets();
    return result;
}

GQUILineWidget::GQUILineWidget(QWidget* inParent)
    : QWidget(inParent), fColor(Qt::black), fLineWidth(3), fPenStyle(Qt::SolidLine)
{
}

GQUILineWidget::GQUILineWidget(int inLineWidth, const QColor& inColor, QWidget* inParent)
    : QWidget(inParent), fColor(inColor), fLineWidth(inLineWidth < 1 ? 3 : inLineWidth), fPenStyle(Qt::SolidLine)
{
}

GQUILineWidget::~GQUILineWidget() = default;

void GQUILineWidget::SetLineWidth(int inWidth)
{
    if (inWidth > 0)
        fLineWidth = inWidth;
}

void GQUILineWidget::SetColor(int inRed, int inGreen, int inBlue)
{
    fColor = QColor::fromRgb(inRed, inGreen, inBlue, 255);
}

QSize GQUILineWidget::sizeHint() const
{
    // -1 gives no preferred width. The odd height leaves the line a middle row: 4 becomes 5, 3
    // stays.
    return QSize(-1, fLineWidth | 1);
}

void GQUILineWidget::paintEvent(QPaintEvent* inEvent)
{
    QPainter painter(this);
    QPen pen(fColor);
    pen.setWidth(fLineWidth);
    pen.setStyle(Qt::PenStyle(fPenStyle));
    painter.setPen(pen);
    const QRect r = inEvent->rect();
    // A wide pen is centred on its line, so y lies half a width down: with top 0 and width 3, y is
    // 1 and rows 0 to 2 are painted.
    const int y = r.top() + (fLineWidth + 1) / 2 - 1;
    painter.drawLine(r.left(), y, r.right(), y);
}

// ---- Text-setting functions ----

void GQUISupport::SetTextIfDifferent(QLineEdit* inEdit, const GString& inText)
{
    // setText moves the cursor to the end and drops the selection and the undo history, which
    // would disturb a user who is typing; equal text is therefore left alone.
    if (GQStringSupport::ToGString(inEdit->text(), true) != inText)
        inEdit->setText(GQStringSupport::ToQString(inText));
}

void GQUISupport::SetTextIfDifferent(QTextEdit* inEdit, const GString& inText)
{
    if (GQStringSupport::ToGString(inEdit->toPlainText(), true) != inText)
        inEdit->setPlainText(GQStringSupport::ToQString(inText));
}

void GQUISupport::SetTextIfDifferent(QTextDocument* inDocument, const GString& inText)
{
    if (GQStringSupport::ToGString(inDocument->toPlainText(), true) != inText)
        inDocument->setPlainText(GQStringSupport::ToQString(inText));
}

void GQUISupport::SetTextIfDifferent(QLineEdit* inEdit, const QString& inText)
{
    if (inEdit->text() != inText)
        inEdit->setText(inText);
}

void GQUISupport::SetTextIfDifferent(QTextEdit* inEdit, const QString& inText)
{
    if (inEdit->toPlainText() != inText)
        inEdit->setPlainText(inText);
}

void GQUISupport::SetTextIfDifferent(QTextDocument* inDocument, const QString& inText)
{
    if (inDocument->toPlainText() != inText)
        inDocument->setPlainText(inText);
}

// Losing the focus makes a line edit emit editingFinished, so pending input gets reported. With a
// null container, or an entry in another window, nothing happens.
void GQUISupport::ClearFocusWithin(QWidget* inContainer)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !IsTextEntry(focus))
        return;
    if (inContainer == focus || (inContainer != nullptr && inContainer->isAncestorOf(focus)))
        focus->clearFocus();
}

bool GQUISupport::IsTextEntry(QObject* inObject)
{
    // The test goes by class name through the meta-object, so derived classes such as GQUILineEdit
    // pass. A spin box holds the focus in place of its inner line edit, hence the second name.
    return inObject != nullptr && (inObject->inherits("QLineEdit") || inObject->inherits("QAbstractSpinBox"));
}
