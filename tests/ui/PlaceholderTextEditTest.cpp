// The placeholder text edit: the placeholder read back from the painted
// viewport (half-transparent text colour, one line, clipped to the line),
// hidden by text and by the focus, and the empty document cleared when the
// focus comes and goes.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUITextEdit.h"

namespace {

class PlaceholderTextEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        fWindow.reset(new QWidget);
        fEdit = new GQUITextEdit;
        fEdit->setTabChangesFocus(true);
        fOther = new QLineEdit;
        auto* layout = new QVBoxLayout(fWindow.get());
        layout->addWidget(fEdit);
        layout->addWidget(fOther);
        fWindow->resize(220, 140);
        fWindow->show();
        QApplication::setActiveWindow(fWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(fWindow.get()));
        fOther->setFocus();
    }
    // The darkest grey of the viewport and the lowest row holding anything
    // darker than the base (-1 when nothing is painted).
    struct Ink {
        int Darkest = 255;
        int LowestRow = -1;
        int RightmostColumn = -1;
        int HalfGreys = 0;  // pixels between dark and light, as the placeholder's
    };
    Ink ReadInk() const
    {
        const QImage image = fEdit->viewport()->grab().toImage();
        Ink ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                if (grey < 240) {
                    ink.Darkest = qMin(ink.Darkest, grey);
                    ink.LowestRow = qMax(ink.LowestRow, y);
                    ink.RightmostColumn = qMax(ink.RightmostColumn, x);
                    ink.HalfGreys += grey >= 100 && grey <= 200 ? 1 : 0;
                }
            }
        return ink;
    }
    int LineBottom() const
    {
        const QTextDocument* doc = fEdit->document();
        return int(doc->documentMargin()) + QFontMetrics(doc->defaultFont()).height();
    }
    std::unique_ptr<QWidget> fWindow;
    GQUITextEdit* fEdit = nullptr;
    QLineEdit* fOther = nullptr;
};

TEST_F(PlaceholderTextEditTest, PlaceholderShowsHalfTransparentOnOneLine)
{
    ASSERT_EQ(fEdit->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(ReadInk().LowestRow, -1);  // no placeholder, nothing painted
    fEdit->SetPlaceholderText(QStringLiteral(
        "Notes for the printer: paper, finishing, delivery and anything else worth knowing"));
    const Ink ink = ReadInk();
    UiTest::SavePicture(fWindow.get(), QStringLiteral("placeholder-text-edit"));
    // Black at alpha 128 over white: the darkest ink is half grey, never black.
    EXPECT_GE(ink.Darkest, 120);
    EXPECT_LE(ink.Darkest, 136);
    // One line, elided within the margins rather than wrapped.
    EXPECT_GT(ink.LowestRow, 0);
    EXPECT_LT(ink.LowestRow, LineBottom());
    const int margin = int(fEdit->document()->documentMargin());
    EXPECT_LT(ink.RightmostColumn, fEdit->viewport()->width() - margin);
    EXPECT_GT(ink.RightmostColumn, fEdit->viewport()->width() / 2);

    // Text hides it; the text itself is painted in full colour.
    fEdit->setFocus();
    QTest::keyClicks(fEdit, QStringLiteral("Hello"));
    fOther->setFocus();
    EXPECT_LT(ReadInk().Darkest, 60);
}

TEST_F(PlaceholderTextEditTest, FocusHidesThePlaceholder)
{
    fEdit->SetPlaceholderText(QStringLiteral("Type here"));
    EXPECT_GT(ReadInk().HalfGreys, 10);
    QTest::keyClick(fOther, Qt::Key_Backtab);
    ASSERT_TRUE(fEdit->hasFocus());
    EXPECT_EQ(ReadInk().HalfGreys, 0);  // at most the text cursor remains
    QTest::keyClick(fEdit, Qt::Key_Tab);
    ASSERT_TRUE(fOther->hasFocus());
    EXPECT_GT(ReadInk().HalfGreys, 10);
}

TEST_F(PlaceholderTextEditTest, FocusChangesClearAnEmptyDocument)
{
    fEdit->SetPlaceholderText(QStringLiteral("Type here"));
    fEdit->setFocus();
    QTest::keyClick(fEdit, Qt::Key_A);
    QTest::keyClick(fEdit, Qt::Key_Backspace);
    ASSERT_TRUE(fEdit->toPlainText().isEmpty());
    ASSERT_TRUE(fEdit->document()->isUndoAvailable());
    QTest::keyClick(fEdit, Qt::Key_Tab);  // focus out: the empty document is cleared, undo with it
    EXPECT_FALSE(fEdit->document()->isUndoAvailable());

    // A document with text is left alone.
    fEdit->setFocus();
    QTest::keyClicks(fEdit, QStringLiteral("x"));
    QTest::keyClick(fEdit, Qt::Key_Tab);
    EXPECT_TRUE(fEdit->document()->isUndoAvailable());
    EXPECT_EQ(fEdit->toPlainText(), QStringLiteral("x"));
}

}  // namespace
