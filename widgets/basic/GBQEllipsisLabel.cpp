/*
 * Keeps the full text apart from the shown one, so that a resize or a mode change elides afresh
 * from the whole.
 */
#include "widgets/basic/GBQEllipsisLabel.h"

#include <QFontMetrics>

GBQEllipsisLabel::GBQEllipsisLabel(const QString& inText, QWidget* inParent)
    : QLabel(inText, inParent), fElideMode(Qt::ElideRight)
{
    setAlignment(Qt::AlignJustify);
    // The width hint is ignored, so the shown text does not drive the width that decides its
    // elision.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFullText(inText);
}

GBQEllipsisLabel::~GBQEllipsisLabel() = default;

void GBQEllipsisLabel::setFullText(const QString& inText)
{
    fFullText = inText;
    const QString elided = QFontMetrics(font()).elidedText(inText, fElideMode, width());
    if (elided == inText) {
        setText(inText);
        setToolTip(QString());
    } else {
        setText(elided);
        setToolTip(inText);
    }
}

void GBQEllipsisLabel::setElideMode(Qt::TextElideMode inMode)
{
    if (inMode == fElideMode)
        return;
    fElideMode = inMode;
    setFullText(fFullText);
}

void GBQEllipsisLabel::resizeEvent(QResizeEvent* inEvent)
{
    QLabel::resizeEvent(inEvent);
    // width() is already the new one here, so enough room clears the tool tip.
    setFullText(fFullText);
}
