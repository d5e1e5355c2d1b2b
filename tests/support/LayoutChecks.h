// Checks of laid-out widgets that a picture would show wrong: a text label
// too small for its text or reaching out of its window, a text far from
// the icon it belongs to, a window or a button off the screen. Header only,
// for every Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

namespace GTestSupport {

// Where the widget lies in its window.
inline QRect RectInWindow(const QWidget* inWidget)
{
    return QRect(inWidget->mapTo(inWidget->window(), QPoint(0, 0)), inWidget->size());
}

// The size a plain text takes when its lines break at the width in the mode
// (a word wider than the width breaks inside it in the modes that allow it).
inline QSize BrokenTextSize(const QFont& inFont, const QString& inText, int inWidth, QTextOption::WrapMode inMode)
{
    QTextOption option;
    option.setWrapMode(inMode);
    qreal width = 0;
    qreal height = 0;
    for (const QString& paragraph : inText.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, inFont);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inWidth);
            width = qMax(width, line.naturalTextWidth());
            height += line.height();
        }
        layout.endLayout();
    }
    return QSize(qCeil(width), qCeil(height));
}

// The label's plain text is drawn whole: it needs no more width (and, for a
// wrapping label, no more height) than the label has, and the label lies
// inside its window. A label that breaks a word too wide for it inside the
// word (a GQUIWrappingLabel, or a message box's text wider than the screen)
// is measured with its own way of breaking: inBreaksWords is its mode.
inline void ExpectTextShownWhole(const QLabel* inLabel, QTextOption::WrapMode inBreaksWords = QTextOption::NoWrap)
{
    ASSERT_NE(inLabel, nullptr);
    const QString text = inLabel->text();
    const QRect room = inLabel->contentsRect();
    if (inBreaksWords == QTextOption::NoWrap && inLabel->inherits("GQUIWrappingLabel"))
        inBreaksWords = QTextOption::WrapAtWordBoundaryOrAnywhere;
    const QSize needed =
        inBreaksWords != QTextOption::NoWrap
            ? BrokenTextSize(inLabel->font(), text, room.width(), inBreaksWords)
            : inLabel->fontMetrics()
                  .boundingRect(QRect(0, 0, inLabel->wordWrap() ? room.width() : 100000, 100000),
                                inLabel->wordWrap() ? Qt::TextWordWrap : 0, text)
                  .size();
    EXPECT_LE(needed.width(), room.width()) << text.toStdString();
    EXPECT_LE(needed.height(), room.height()) << text.toStdString();
    EXPECT_TRUE(inLabel->window()->rect().contains(RectInWindow(inLabel))) << text.toStdString();
}

// The window's frame lies wholly on the available area of its screen, and
// so does every button of it that shows.
inline void ExpectWholeOnScreen(const QWidget* inWindow)
{
    ASSERT_NE(inWindow, nullptr);
    ASSERT_NE(inWindow->screen(), nullptr);
    const QRect area = inWindow->screen()->availableGeometry();
    const QRect frame = inWindow->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << inWindow->metaObject()->className() << " at " << frame.x() << ", "
                                      << frame.y() << " (" << frame.width() << " x " << frame.height() << ")";
    for (const QAbstractButton* button : inWindow->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(area.contains(onScreen)) << button->text().toStdString() << " at " << onScreen.x() << ", "
                                             << onScreen.y();
    }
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

// A text with a word wider than twice the screen: a path without a blank.
inline QString TextWithScreenWideWord()
{
    const QFontMetrics metrics(QApplication::font());
    QString path = QStringLiteral("C:\\Export");
    while (metrics.horizontalAdvance(path) < 2 * QGuiApplication::primaryScreen()->geometry().width())
        path += QStringLiteral("\\PrinterFiles_Relvox_Cache");
    return QStringLiteral("The export could not write ") + path + QStringLiteral(". Choose another folder.");
}

}  // namespace GTestSupport
