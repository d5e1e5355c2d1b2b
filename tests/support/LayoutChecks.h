// Checks of laid-out widgets that a picture would show wrong: a text label
// too small for its text or reaching out of its window, a text far from
// the icon it belongs to. Header only, for every Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace GTestSupport {

// Where the widget lies in its window.
inline QRect RectInWindow(const QWidget* inWidget)
{
    return QRect(inWidget->mapTo(inWidget->window(), QPoint(0, 0)), inWidget->size());
}

// The label's plain text is drawn whole: it needs no more width (and, for a
// wrapping label, no more height) than the label has, and the label lies
// inside its window.
inline void ExpectTextShownWhole(const QLabel* inLabel)
{
    ASSERT_NE(inLabel, nullptr);
    const QString text = inLabel->text();
    const QRect room = inLabel->contentsRect();
    const QRect needed = inLabel->fontMetrics().boundingRect(QRect(0, 0, inLabel->wordWrap() ? room.width() : 100000, 100000),
                                                             inLabel->wordWrap() ? Qt::TextWordWrap : 0, text);
    EXPECT_LE(needed.width(), room.width()) << text.toStdString();
    EXPECT_LE(needed.height(), room.height()) << text.toStdString();
    EXPECT_TRUE(inLabel->window()->rect().contains(RectInWindow(inLabel))) << text.toStdString();
}

// Every visible label of the window that shows a plain text.
inline void ExpectTextsShownWhole(const QWidget* inWindow)
{
    for (const QLabel* label : inWindow->findChildren<QLabel*>()) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (label->isVisible() && !label->text().isEmpty() && !rich)
            ExpectTextShownWhole(label);
    }
}

// The text starts right of the icon, no further away than inMaxGap pixels.
// An icon label's picture is drawn at its left edge: its right end is where
// the picture ends, however wide the label is.
inline void ExpectBesideIcon(const QLabel* inIcon, const QWidget* inText, int inMaxGap = 20)
{
    ASSERT_NE(inIcon, nullptr);
    ASSERT_NE(inText, nullptr);
    const QPixmap picture = inIcon->pixmap(Qt::ReturnByValue);
    const int iconWidth = picture.isNull() ? inIcon->width() : qRound(picture.width() / picture.devicePixelRatio());
    const int gap = RectInWindow(inText).left() - (RectInWindow(inIcon).left() + iconWidth);
    EXPECT_GE(gap, 0);
    EXPECT_LE(gap, inMaxGap);
}

}  // namespace GTestSupport
