/*
 * Shows a text in an inner label, shortened to the frame's width. The full text stays in
 * fFullText, and UpdateLabel derives the shown text from it whenever the text, font, elide mode or
 * frame size changes.
 */
#include "widgets/basic/GBQLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

GBQLabel::GBQLabel(QWidget* inParent, Qt::WindowFlags inFlags) : GBQLabel(QString(), inParent, inFlags) {}

GBQLabel::GBQLabel(const QString& inText, QWidget* inParent, Qt::WindowFlags inFlags)
    : QFrame(inParent, inFlags), fFullText(inText), fElideMode(Qt::ElideNone), fLabel(new QLabel(inText, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fLabel);
}

GBQLabel::~GBQLabel() = default;

void GBQLabel::setText(const QString& inText)
{
    if (inText == fFullText)
        return;
    fFullText = inText;
    UpdateLabel();
}

// These four hide QWidget's non-virtual functions of the same names, so a call through a QWidget
// pointer reaches the frame's own font or palette, not the label's.
QFont GBQLabel::font() const { return fLabel->font(); }
void GBQLabel::setFont(const QFont& inFont) { fLabel->setFont(inFont); UpdateLabel(); }
QPalette GBQLabel::palette() const { return fLabel->palette(); }
void GBQLabel::setPalette(const QPalette& inPalette) { fLabel->setPalette(inPalette); }

void GBQLabel::setElideMode(Qt::TextElideMode inMode)
{
    if (inMode == fElideMode)
        return;
    const Qt::TextElideMode oldMode = fElideMode;
    fElideMode = inMode;
    // With eliding on, the label may shrink to the width of three dots but no further; without it
    // the minimum goes back to 0.
    const int minWidth = inMode == Qt::ElideNone ? 0 : QFontMetrics(fLabel->font()).horizontalAdvance("...");
    fLabel->setMinimumWidth(minWidth);
    UpdateLabel();
    // sizeHint switches its source when eliding is turned on or off, so the frame is resized only
    // then, not between two eliding modes.
    if (oldMode == Qt::ElideNone || inMode == Qt::ElideNone)
        adjustSize();
}

void GBQLabel::applySizePolicy()
{
    fLabel->setSizePolicy(sizePolicy());
    updateGeometry();
}

QSize GBQLabel::sizeHint() const
{
    return fElideMode == Qt::ElideNone ? minimumSize() : fLabel->sizeHint();
}

void GBQLabel::resizeEvent(QResizeEvent* inEvent)
{
    QFrame::resizeEvent(inEvent);
    UpdateLabel();
}

// Always starts from the full text, never from the label's current one, so widening the frame
// brings cut characters back.
void GBQLabel::UpdateLabel()
{
    fLabel->setText(QFontMetrics(fLabel->font()).elidedText(fFullText, fElideMode, width()));
}
