// Checks of laid-out widgets that a picture would show wrong: a text label
// or a line edit too small for its text or reaching out of its window (or
// out of the view of a scroll area it lies in), a control squeezed below
// its size, a text far from the icon it belongs to, a window or a button
// off the screen; and what an elided text ends in. Header only, for every
// Qt test program.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <string>

namespace GTestSupport {

// Where the widget lies in its window.
inline QRect RectInWindow(const QWidget* inWidget)
{
    return QRect(inWidget->mapTo(inWidget->window(), QPoint(0, 0)), inWidget->size());
}

// The part of the widget that shows, in its window's coordinates: what lies
// inside every widget around it (a scroll area's view shows only what lies
// inside it); empty when nothing of it does.
inline QRect ShownRectInWindow(const QWidget* inWidget)
{
    QRect shown = RectInWindow(inWidget);
    for (const QWidget* around = inWidget; !around->isWindow();) {
        around = around->parentWidget();
        shown &= RectInWindow(around);
    }
    return shown;
}

// Where the widget draws what it shows, in its window's coordinates: a check
// box or a radio button its indicator and text from its left end, however
// wide its layout makes it; any other widget all of it.
inline QRect ContentRectInWindow(const QWidget* inWidget)
{
    QRect rect = RectInWindow(inWidget);
    if (qobject_cast<const QCheckBox*>(inWidget) != nullptr || qobject_cast<const QRadioButton*>(inWidget) != nullptr)
        rect.setWidth(qMin(rect.width(), inWidget->sizeHint().width()));
    return rect;
}

// What the widget draws lies wholly inside its window and inside every
// widget around it: it shows whole, also in a scroll area.
inline void ExpectInWindow(const QWidget* inWidget, const std::string& inName)
{
    const QRect whole = ContentRectInWindow(inWidget);
    const QRect shown = ShownRectInWindow(inWidget) & whole;
    EXPECT_TRUE(shown == whole) << inName << ": " << shown.width() << " x " << shown.height() << " of "
                                << whole.width() << " x " << whole.height() << " shows";
}

// The label shows a text, and not as rich text.
inline bool ShowsPlainText(const QLabel* inLabel)
{
    const bool rich = inLabel->textFormat() == Qt::RichText ||
                      (inLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(inLabel->text()));
    return !inLabel->text().isEmpty() && !rich;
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
    ExpectInWindow(inLabel, text.toStdString());
}

// The line edit's text is drawn whole: with the pixel of the cursor behind
// it, it needs no more width than the edit leaves it (its contents
// rectangle less its frame, its text margins and the 2 pixels a line edit
// keeps on either side of its text); and the edit lies inside its window.
inline void ExpectEditTextShownWhole(const QLineEdit* inEdit)
{
    ASSERT_NE(inEdit, nullptr);
    const std::string text = inEdit->displayText().toStdString();
    const int frame =
        inEdit->hasFrame() ? inEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, inEdit) : 0;
    const QRect contents = inEdit->contentsRect().adjusted(frame, frame, -frame, -frame);
    const QMargins margins = inEdit->textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
    EXPECT_LE(inEdit->fontMetrics().horizontalAdvance(inEdit->displayText()) + 1, room) << text;
    EXPECT_LE(inEdit->fontMetrics().height(), contents.height()) << text;
    ExpectInWindow(inEdit, text);
}

// A control's name for messages: its object name, else its class; a spin
// box's line edit goes by its spin box's.
inline std::string ControlName(const QWidget* inControl)
{
    const QWidget* named = qobject_cast<const QAbstractSpinBox*>(inControl->parentWidget()) != nullptr
                               ? inControl->parentWidget()
                               : inControl;
    return named->objectName().isEmpty() ? named->metaObject()->className() : named->objectName().toStdString();
}

// The widget is a control these checks know: a label, a line edit, a
// button, a combo box or a spin box.
inline bool IsCheckedControl(const QWidget* inWidget)
{
    return qobject_cast<const QLabel*>(inWidget) != nullptr || qobject_cast<const QLineEdit*>(inWidget) != nullptr ||
           qobject_cast<const QAbstractButton*>(inWidget) != nullptr ||
           qobject_cast<const QComboBox*>(inWidget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(inWidget) != nullptr;
}

// The control is whole: it shows whole in its window and is no smaller
// than its minimum size hint; a button is as large as its text and
// indicator need (its size hint); a label's plain text and a line edit's
// text (a spin box's too) is drawn whole.
inline void ExpectControlWhole(const QWidget* inControl)
{
    SCOPED_TRACE(ControlName(inControl));
    if (const QLabel* label = qobject_cast<const QLabel*>(inControl)) {
        if (ShowsPlainText(label))
            ExpectTextShownWhole(label);
    } else if (const QLineEdit* edit = qobject_cast<const QLineEdit*>(inControl))
        ExpectEditTextShownWhole(edit);
    else if (IsCheckedControl(inControl)) {
        const QSize needed = qobject_cast<const QAbstractButton*>(inControl) != nullptr
                                 ? inControl->sizeHint()
                                 : inControl->minimumSizeHint();
        EXPECT_GE(inControl->width(), needed.width());
        EXPECT_GE(inControl->height(), needed.height());
        ExpectInWindow(inControl, ControlName(inControl));
    }
}

// Every control of the widget that shows is whole (ExpectControlWhole).
inline void ExpectControlsWhole(const QWidget* inWidget)
{
    for (const QWidget* control : inWidget->findChildren<QWidget*>()) {
        if (control->isVisible())
            ExpectControlWhole(control);
    }
}

// The window's frame lies wholly on the available area of its screen, and
// so does what shows of every button of it (a button scrolled out of a
// scroll area's view does not show).
inline void ExpectWholeOnScreen(const QWidget* inWindow)
{
    ASSERT_NE(inWindow, nullptr);
    ASSERT_NE(inWindow->screen(), nullptr);
    const QRect area = inWindow->screen()->availableGeometry();
    const QRect frame = inWindow->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << inWindow->metaObject()->className() << " at " << frame.x() << ", "
                                      << frame.y() << " (" << frame.width() << " x " << frame.height() << ")";
    for (const QAbstractButton* button : inWindow->findChildren<QAbstractButton*>()) {
        const QRect shown = ShownRectInWindow(button);
        if (!button->isVisible() || shown.isEmpty())
            continue;
        const QRect onScreen = shown.translated(inWindow->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(area.contains(onScreen)) << button->text().toStdString() << " at " << onScreen.x() << ", "
                                             << onScreen.y();
    }
}

// Every visible label of the window that shows a plain text.
inline void ExpectTextsShownWhole(const QWidget* inWindow)
{
    for (const QLabel* label : inWindow->findChildren<QLabel*>()) {
        if (label->isVisible() && ShowsPlainText(label))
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

// What an elided text shows in place of what it leaves out, in the font:
// the ellipsis character where the font's own face has it, else three full
// stops (Qt takes no other face's ellipsis, whose measures would differ).
inline QString ElisionMark(const QFont& inFont)
{
    const QFontMetrics metrics(inFont);
    const QString elided = metrics.elidedText(QString(40, QLatin1Char('x')), Qt::ElideRight,
                                              metrics.horizontalAdvance(QString(20, QLatin1Char('x'))));
    return elided.mid(elided.lastIndexOf(QLatin1Char('x')) + 1);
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
