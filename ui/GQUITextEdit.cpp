/*
 * Paints the placeholder straight onto the viewport, so it never becomes part of the document's
 * text. Focus changes first tidy an empty document, and each paint then decides afresh between the
 * placeholder and the normal drawing.
 */
#include "ui/GQUITextEdit.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

GQUITextEdit::GQUITextEdit(QWidget* inParent) : QTextEdit(inParent) {}

GQUITextEdit::GQUITextEdit(const QString& inText, QWidget* inParent) : QTextEdit(inText, inParent) {}

GQUITextEdit::~GQUITextEdit() = default;

void GQUITextEdit::SetPlaceholderText(const QString& inText)
{
    if (inText == fPlaceholder)
        return;
    fPlaceholder = inText;
    // With the focus no placeholder is visible, so there is nothing to repaint.
    if (!hasFocus())
        viewport()->update();
}

bool GQUITextEdit::ShowsPlaceholder() const
{
    return !fPlaceholder.isEmpty() && document()->toPlainText().isEmpty() && !hasFocus();
}

void GQUITextEdit::ClearEmptyDocument()
{
    // Plain text can be empty while formatting, such as a list bullet, remains; clearing removes
    // it. Without a placeholder the document is left alone.
    if (!fPlaceholder.isEmpty() && document()->toPlainText().isEmpty())
        document()->clear();
}

void GQUITextEdit::focusInEvent(QFocusEvent* inEvent)
{
    ClearEmptyDocument();
    QTextEdit::focusInEvent(inEvent);
}

void GQUITextEdit::focusOutEvent(QFocusEvent* inEvent)
{
    ClearEmptyDocument();
    QTextEdit::focusOutEvent(inEvent);
}

void GQUITextEdit::paintEvent(QPaintEvent* inEvent)
{
    if (!ShowsPlaceholder()) {
        QTextEdit::paintEvent(inEvent);
        return;
    }
    QPainter painter(viewport());
    const QPen oldPen = painter.pen();
    QColor color = palette().color(QPalette::Text);
    color.setAlpha(128);
    painter.setPen(color);

    const QTextDocument* doc = document();
    const int margin = int(doc->documentMargin());
    const QFont font = doc->defaultFont();
    const QFontMetrics metrics(font);
    const QRect area = viewport()->rect();
    QRect line(area.left() + margin, area.top() + margin, area.width() - 2 * margin, metrics.height());
    painter.setClipRect(line);
    // A glyph that reaches left of its origin would be clipped: start it further in.
    const int bearing = -metrics.minLeftBearing();
    // The clip was set from the unshifted line, so a bearing of 3 leaves 3 pixels for the
    // overhang. The text is then elided to the narrower width.
    if (bearing > 0)
        line.setLeft(line.left() + bearing);
    painter.setFont(font);
    const QString shown = metrics.elidedText(fPlaceholder, Qt::ElideRight, line.width());
    // Mirrors left and right alignment in a right-to-left layout.
    const Qt::Alignment alignment =
        QStyle::visualAlignment(layoutDirection(), doc->defaultTextOption().alignment());
    painter.drawText(line, int(alignment), shown);
    painter.setPen(oldPen);
}
