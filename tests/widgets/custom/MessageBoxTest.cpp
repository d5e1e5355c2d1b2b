/*
 * Drives the message box through its blocking Show calls and checks the button each call returns.
 * Since a Show call returns when the box closes, each test first hands GTestSupport::WhenModal a
 * handler that inspects, clicks or presses Escape once the box is up, and then makes the call. The
 * cases cover suppression by key, the layout of long texts, what Escape answers, and the details
 * tree with its clipboard text. A call expected to return without showing the box gets no handler.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QClipboard>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/LayoutChecks.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestPictures.h"
#include "widgets/custom/GDUXMessageBox.h"

namespace {
using Buttons = QDialogButtonBox::StandardButtons;

// Clicks the standard button of the next message box, optionally ticking
// "Don't show again" first.
void ClickWhenShown(GDUXMessageBox& ioBox, QDialogButtonBox::StandardButton inButton, int inTicks = 0,
                    const QString& inPicture = QString())
{
    // The box is captured by reference and outlives the handler's run, while the button, tick
    // count and picture name are copied because this function has returned by then.
    GTestSupport::WhenModal([&ioBox, inButton, inTicks, inPicture](QWidget*) {
        if (!inPicture.isEmpty())
            GTestSupport::SavePicture(&ioBox, inPicture);
        // Each click toggles the box, so 1 leaves it ticked and 2 leaves it unticked again. The
        // point near the top left corner aims at the indicator; the centre of a check box wider
        // than its text would not react.
        for (int i = 0; i < inTicks; ++i)
            QTest::mouseClick(ioBox.GetCheckBox(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(ioBox.GetButtonBox()->button(inButton), Qt::LeftButton);
    });
}

void EscapeWhenShown(GDUXMessageBox& ioBox, bool inCopyFirst = false)
{
    GTestSupport::WhenModal([&ioBox, inCopyFirst](QWidget*) {
        if (inCopyFirst) {
            // The copy button is found by its text, as it is looked up among all buttons and not
            // through a standard button value.
            for (QAbstractButton* button : ioBox.GetButtonBox()->buttons()) {
                if (button->text() == "Copy to Clipboard")
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QTest::keyClick(&ioBox, Qt::Key_Escape);
    });
}
}  // namespace

TEST(DetailsMessageBox, DontShowAgainSuppressesOnlyItsKey)
{
    GDUXMessageBox box;
    ClickWhenShown(box, QDialogButtonBox::Ok, 1, "message-box-text");
    EXPECT_EQ(box.ShowText(1, "Title", "Something happened.", QDialogButtonBox::Ok, "K"), QDialogButtonBox::Ok);
    // Key "K" was ticked away in the previous call, so this one returns 0 at once. No handler is
    // waiting, and a box that did appear would block the test.
    EXPECT_EQ(box.ShowText(1, "Title", "Something happened.", QDialogButtonBox::Ok, "K"), 0);

    // Two ticks end unticked, so key "L" must not be suppressed and the next call with it has to
    // show the box again.
    ClickWhenShown(box, QDialogButtonBox::Ok, 2);
    EXPECT_EQ(box.ShowText(1, "Title", "Other", QDialogButtonBox::Ok, "L"), QDialogButtonBox::Ok);
    ClickWhenShown(box, QDialogButtonBox::Ok);
    EXPECT_EQ(box.ShowText(1, "Title", "Other", QDialogButtonBox::Ok, "L"), QDialogButtonBox::Ok);

    // Without a key there is nothing to remember the choice under, so the check box is hidden.
    GTestSupport::WhenModal([&box](QWidget*) {
        EXPECT_FALSE(box.GetCheckBox()->isVisible());
        QTest::mouseClick(box.GetButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(box.ShowText(2, "Title", "No key", QDialogButtonBox::Ok), QDialogButtonBox::Ok);
}

TEST(DetailsMessageBox, LongTextsAreShownWholeBesideTheIcon)
{
    GDUXMessageBox box;
    const QFontMetrics metrics(box.font());
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Adds words in rotation until the line is at least the asked width, so it overshoots by less
    // than one word. The width is measured in the box's own font, which keeps the cases
    // independent of the font installed.
    auto lineOf = [&metrics](int inWidth) {
        const char* const words[] = {" Please", " choose", " a", " different", " folder."};
        QString line = "The export stopped.";
        for (int i = 0; metrics.horizontalAdvance(line) < inWidth; ++i)
            line += words[i % 5];
        return line;
    };
    // A word wider than the screen: a path without a blank.
    QString path = "C:\\Export";
    // The path ends up at least two screens wide and has no blank, so it can only fit by breaking
    // inside the word.
    while (metrics.horizontalAdvance(path) < 2 * screen.width())
        path += "\\PrinterFiles_Relvox_Cache";
    // Texts that fit the screen are shown unwrapped; longer ones wrap, a
    // word wider than the screen inside the word; the box lies on the screen.
    const struct {
        const char* Picture;
        QString Text;
        bool Unwrapped;
    } cases[] = {
        {"message-box-long-line", lineOf(580), true},
        {"message-box-wrapped-line", lineOf(3 * screen.width()), false},
        {"message-box-short-lines", "Short.\n" + lineOf(300) + "\nDone.", true},
        {"message-box-long-word", "The export could not write " + path + ". Choose another folder.", false},
    };
    for (const auto& c : cases) {
        // Capturing the case by reference is sound because ShowText below does not return before
        // the box has closed, within the same loop pass.
        GTestSupport::WhenModal([&box, &c](QWidget*) {
            GTestSupport::SavePicture(&box, c.Picture);
            SCOPED_TRACE(c.Picture);
            const QLabel* label = box.GetTextLabel();
            GTestSupport::ExpectTextShownWhole(label);
            GTestSupport::ExpectBesideIcon(box.GetIconLabel(), label);
            GTestSupport::ExpectWholeOnScreen(&box);
            if (c.Unwrapped) {
                const QFontMetrics metrics = label->fontMetrics();
                // Compares the text's height when wrapped at the label's width with its height
                // when broken at its own line feeds alone. Equal heights mean the label added no
                // line: the "Short." case must come to three lines both ways.
                EXPECT_EQ(metrics.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, c.Text).height(),
                          metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, c.Text).height())
                    << c.Picture;
            }
            QTest::mouseClick(box.GetButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(box.ShowText(1, "Title", c.Text, QDialogButtonBox::Ok), QDialogButtonBox::Ok) << c.Picture;
    }
}

TEST(DetailsMessageBox, EscapeFollowsTheRejectRules)
{
    const struct {
        Buttons Offered;
        bool Copy;
        bool CopyFirst;
        // Escape picks No from Yes and No, and picks Ok when that is the sole button. With the
        // copy button shown beside Ok it gives 0 instead. In the last case copying comes first and
        // must leave the box open, so that Escape can still answer Cancel.
        int Expected;
    } cases[] = {
        {QDialogButtonBox::Yes | QDialogButtonBox::No, false, false, QDialogButtonBox::No},
        {QDialogButtonBox::Ok, false, false, QDialogButtonBox::Ok},
        {QDialogButtonBox::Ok, true, false, 0},
        {QDialogButtonBox::Ok | QDialogButtonBox::Cancel, true, true, QDialogButtonBox::Cancel},
    };
    for (const auto& c : cases) {
        // A fresh box for each case keeps the copy button setting from carrying over to the next.
        GDUXMessageBox box;
        box.SetCopyToClipboardVisible(c.Copy);
        EscapeWhenShown(box, c.CopyFirst);
        EXPECT_EQ(box.ShowText(3, "Title", "Question?", c.Offered), c.Expected) << int(c.Offered);
    }
}

TEST(DetailsMessageBox, CopiesDetailsAsIndentedTextAndSkipsEmptyHeadings)
{
    GDUXMessageBox box;
    box.SetCopyToClipboardVisible(true);
    QMap<QString, QStringList> details;
    // QMap orders its keys, so "A" comes before "B" in the tree and in the copied text although it
    // is inserted later.
    details["B"] = QStringList{"z"};
    details["A"] = QStringList{"x", "y"};
    details["Empty"] = QStringList();
    GTestSupport::WhenModal([&box](QWidget*) {
        // Three headings go in and two come out, because "Empty" has no lines beneath it.
        EXPECT_EQ(box.GetDetailsTree()->topLevelItemCount(), 2);
        GTestSupport::SavePicture(&box, "message-box-details");
        for (QAbstractButton* button : box.GetButtonBox()->buttons()) {
            if (button->text() == "Copy to Clipboard")
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Copying must not close the box; the click on Ok does that.
        EXPECT_TRUE(box.isVisible());
        QTest::mouseClick(box.GetButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(box.ShowDetails(0, "Details", details, QDialogButtonBox::Ok), QDialogButtonBox::Ok);
    // Each child is indented by four spaces and each heading's block ends with an empty line, the
    // last one included.
    EXPECT_EQ(QApplication::clipboard()->text(), "A\n    x\n    y\n\nB\n    z\n\n");
    // The tree is emptied once the box has closed, so its content can be examined only from inside
    // the handler.
    EXPECT_EQ(box.GetDetailsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(box.GetPages()->minimumWidth(), 400);

    // The root's own text stays out of the output; its children become the top level, and each
    // further level adds four spaces.
    GDUXTextTreeNode root{"hidden", {{"Top", {{"child", {{"grandchild", {}}}}}}}};
    GTestSupport::WhenModal([&box](QWidget*) {
        EXPECT_EQ(box.GetClipboardText(), "Top\n    child\n        grandchild\n\n");
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    // Escape answers Cancel even though Ok is passed as the last argument.
    EXPECT_EQ(box.ShowDetailsTree(7, "Tree", root, QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                  QDialogButtonBox::Ok),
              QDialogButtonBox::Cancel);
}
