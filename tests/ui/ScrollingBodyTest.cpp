// A window of the window base with a scrolling body: where it fits its
// screen it looks as the same window without the scroll area; where not, it
// takes the screen's available area, its body scrolls in the direction that
// needs it, its buttons stay whole, and Tab brings each control wholly into
// view. A pane opening in the body grows the window up to the screen; a
// stored place off the screen is brought back; the size on another screen.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <set>

#include "tests/support/LayoutChecks.h"
#include "tests/support/WindowKeys.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "ui/GQUIScrollingBody.h"
#include "ui/GQUIWindow.h"

namespace ScrollingBodyTests {

using GTestSupport::ExpectControlWhole;

// The body's contents: a text line of the given width (at least), then rows
// of check boxes, then a closed pane with rows of its own.
struct Contents {
    int Rows;
    int TextWidth;  // 0: a short text
    int PaneRows;
};

QString TextOfWidth(int inWidth)
{
    QString text = QStringLiteral("Choose what the export adds to each page");
    while (QFontMetrics(QApplication::font()).horizontalAdvance(text) < inWidth)
        text += QStringLiteral(", and what it leaves out");
    return text;
}

GQUICollapsibleFrame* FillBody(QWidget* inParent, QVBoxLayout* inLayout, const Contents& inContents)
{
    inLayout->addWidget(new QLabel(TextOfWidth(inContents.TextWidth), inParent));
    for (int row = 0; row < inContents.Rows; ++row) {
        auto* box = new QCheckBox(QStringLiteral("Mark %1 of the page").arg(row + 1), inParent);
        box->setObjectName(QStringLiteral("mRow%1").arg(row + 1));
        inLayout->addWidget(box);
    }
    auto* pane = new GQUICollapsibleFrame(inParent, QStringLiteral("More"), QStringLiteral("More"), false, 0);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    for (int row = 0; row < inContents.PaneRows; ++row)
        contentLayout->addWidget(new QCheckBox(QStringLiteral("More mark %1").arg(row + 1)));
    pane->SetContentWidget(content);
    inLayout->addWidget(pane);
    return pane;
}

class BodyWindow : public GQUIWindow {
    Q_OBJECT
public:
    explicit BodyWindow(const Contents& inContents) : GQUIWindow(GString("Window with a scrolling body"), false)
    {
        auto* layout = new QVBoxLayout(this);
        QWidget* body = new QWidget(this);
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->setSpacing(layout->spacing());
        fPane = FillBody(body, bodyLayout, inContents);
        fBody = MakeScrollingBody(body);
        layout->addWidget(fBody);
        fButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(fButtons);
    }
    GQUIScrollingBody* fBody;
    GQUICollapsibleFrame* fPane;
    QDialogButtonBox* fButtons;
};

// The same contents without a scroll area, sized by its layout as a fixed
// size window.
class PlainWindow : public GQUIWindow {
    Q_OBJECT
public:
    explicit PlainWindow(const Contents& inContents) : GQUIWindow(GString("Window without a scrolling body"), false)
    {
        auto* layout = new QVBoxLayout(this);
        FillBody(this, layout, inContents);
        layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
        layout->setSizeConstraint(QLayout::SetFixedSize);
        SetGeometryPersistence(false);
    }
};

class ScrollingBodyTest : public UiTest::LayerTest {
protected:
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static void Show(QWidget* inWindow)
    {
        inWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inWindow));
    }
    static QSize FrameExtent(const QWidget* inWindow) { return inWindow->frameGeometry().size() - inWindow->size(); }
    // The buttons below the body show whole, and the window lies whole on
    // the screen.
    static void ExpectButtonsWholeOnScreen(const BodyWindow& inWindow)
    {
        ExpectControlWhole(inWindow.fButtons->button(QDialogButtonBox::Ok));
        ExpectControlWhole(inWindow.fButtons->button(QDialogButtonBox::Cancel));
        GTestSupport::ExpectWholeOnScreen(&inWindow);
    }
};

// ---- Sizes and scroll bars ---------------------------------------------------------

// A body about so many screens high and wide.
struct SizeCase {
    const char* Name;
    double ScreenHeights;
    double ScreenWidths;
    bool ScrollsDown;
    bool ScrollsAcross;
};

void PrintTo(const SizeCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.Name;
}

const SizeCase cSizeCases[] = {
    {"Fits", 0.3, 0.3, false, false},
    {"Tall", 2.5, 0.3, true, false},
    {"Wide", 0.3, 1.5, false, true},
    {"TallAndWide", 2.5, 1.5, true, true},
};

class ScrollingBodySizes : public ScrollingBodyTest, public testing::WithParamInterface<SizeCase> {
protected:
    // Rows enough for the case's height, a text as wide as its width.
    static Contents ContentsFor(const SizeCase& inCase)
    {
        const int rowHeight = QCheckBox(QStringLiteral("Mark")).sizeHint().height() + 6;
        return {int(inCase.ScreenHeights * Area().height() / rowHeight), int(inCase.ScreenWidths * Area().width()), 0};
    }
};

// The window takes its contents' size where that fits, and the screen's
// available area in the direction it does not, with room for the bar that
// scrolls the body in that direction; the bars show exactly where the body
// does not fit; the buttons stay whole on the screen. Tab walks every row,
// each wholly in view when it has the focus.
TEST_P(ScrollingBodySizes, TheWindowFitsAndTabShowsEachRow)
{
    const SizeCase& c = GetParam();
    BodyWindow window(ContentsFor(c));
    Show(&window);
    UiTest::SaveScreenPicture(&window, QStringLiteral("scrolling-body-") + c.Name);
    const QSize room = Area().size() - FrameExtent(&window);
    const QSize natural = window.layout()->totalSizeHint();
    const QSize bars = window.fBody->GetScrollBarExtents();
    EXPECT_EQ(window.height(), c.ScrollsDown ? room.height() : natural.height() + (c.ScrollsAcross ? bars.height() : 0));
    EXPECT_EQ(window.width(), c.ScrollsAcross ? room.width() : natural.width() + (c.ScrollsDown ? bars.width() : 0));
    EXPECT_EQ(window.fBody->verticalScrollBar()->isVisible(), c.ScrollsDown);
    EXPECT_EQ(window.fBody->horizontalScrollBar()->isVisible(), c.ScrollsAcross);
    EXPECT_EQ(window.size(), window.GetFittedSize(Area()));
    ExpectButtonsWholeOnScreen(window);

    const QScrollBar* down = window.fBody->verticalScrollBar();
    int shownFrom = down->value();
    bool moved = false;
    const std::set<const QWidget*> reached =
        GTestSupport::TabRound(window.windowHandle(), 400, [&](const QWidget* inFocus) {
            moved = moved || down->value() != shownFrom;
            shownFrom = down->value();
            if (inFocus->objectName().startsWith(QLatin1String("mRow"))) {
                SCOPED_TRACE(inFocus->objectName().toStdString());
                GTestSupport::ExpectInWindow(inFocus, "focused by Tab");
            }
        });
    for (int row = 1; row <= ContentsFor(c).Rows; ++row)
        EXPECT_EQ(reached.count(window.findChild<QCheckBox*>(QStringLiteral("mRow%1").arg(row))), 1u) << row;
    EXPECT_EQ(moved, c.ScrollsDown);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ScrollingBodySizes, testing::ValuesIn(cSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& inInfo) { return inInfo.param.Name; });

// A body that fits looks as the window without the scroll area does: the
// same size, each control at the same place, no bar; so also as soon as a
// pane of it has opened, while the window still fits.
TEST_F(ScrollingBodyTest, ABodyThatFitsLooksAsWithoutTheArea)
{
    const Contents contents = {6, 0, 4};
    BodyWindow window(contents);
    PlainWindow plain(contents);
    Show(&window);
    Show(&plain);
    for (const char* state : {"pane closed", "pane open"}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(window.size(), plain.size());
        const QList<QCheckBox*> rows = window.findChildren<QCheckBox*>();
        ASSERT_EQ(rows.size(), contents.Rows + contents.PaneRows);
        for (const QCheckBox* row : rows) {
            if (row->objectName().isEmpty())
                continue;
            SCOPED_TRACE(row->objectName().toStdString());
            const QCheckBox* same = plain.findChild<QCheckBox*>(row->objectName());
            EXPECT_EQ(GTestSupport::RectInWindow(row), GTestSupport::RectInWindow(same));
        }
        EXPECT_FALSE(window.fBody->verticalScrollBar()->isVisible());
        EXPECT_FALSE(window.fBody->horizontalScrollBar()->isVisible());
        EXPECT_EQ(window.fBody->viewport()->size(), window.fBody->size());
        QTest::mouseClick(window.fPane->GetButton(), Qt::LeftButton);
        QTest::mouseClick(plain.findChild<GQUICollapsibleFrame*>()->GetButton(), Qt::LeftButton);
    }
}

// Opened, a pane grows the window up to the screen's available height, at
// once; beyond that the body scrolls, and the pane's last row comes into
// view as Tab reaches it. Closed again, the window is as it was.
TEST_F(ScrollingBodyTest, AnOpeningPaneGrowsTheWindowUpToTheScreen)
{
    BodyWindow window({8, 0, 60});
    Show(&window);
    const QSize first = window.size();
    EXPECT_FALSE(window.fBody->verticalScrollBar()->isVisible());

    QTest::mouseClick(window.fPane->GetButton(), Qt::LeftButton);
    UiTest::SaveScreenPicture(&window, QStringLiteral("scrolling-body-pane-open"));
    EXPECT_EQ(window.frameGeometry().height(), Area().height());
    EXPECT_TRUE(window.fBody->verticalScrollBar()->isVisible());
    ExpectButtonsWholeOnScreen(window);
    const QCheckBox* last = window.fPane->findChildren<QCheckBox*>().last();
    for (int press = 0; press < 200 && !last->hasFocus(); ++press)
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(last->hasFocus());
    GTestSupport::ExpectInWindow(last, "the pane's last row");

    QTest::mouseClick(window.fPane->GetButton(), Qt::LeftButton);
    EXPECT_EQ(window.size(), first);
    EXPECT_FALSE(window.fBody->verticalScrollBar()->isVisible());
}

// A place stored low and right of the screen by a window of the class is
// brought back on the screen at the next opening, at the size the screen
// allows.
TEST_F(ScrollingBodyTest, AStoredPlaceOffTheScreenIsBroughtBack)
{
    const Contents tall = {200, 0, 0};
    QString key;
    {
        BodyWindow window(tall);
        Show(&window);
        window.move(Area().right() - 100, Area().bottom() - 100);
        window.hide();
        key = window.GetGeometryKey();
    }
    ASSERT_TRUE(QSettings(GeometryFile(), QSettings::IniFormat).contains(key));
    BodyWindow window(tall);
    Show(&window);
    UiTest::SaveScreenPicture(&window, QStringLiteral("scrolling-body-stored-place"));
    ExpectButtonsWholeOnScreen(window);
    EXPECT_EQ(window.frameGeometry().height(), Area().height());
}

// On a larger screen than its own, a window takes the size that screen
// allows: the whole height of a tall body's contents where they fit, else
// the screen's, its frame within the screen.
TEST_F(ScrollingBodyTest, TheSizeOnAnotherScreen)
{
    BodyWindow window({40, 0, 0});
    Show(&window);
    const QSize natural = window.layout()->totalSizeHint();
    const QSize frame = FrameExtent(&window);
    ASSERT_GT(natural.height() + frame.height(), Area().height());
    const QRect roomy(QPoint(0, 0), QSize(natural.width(), natural.height()) + frame);
    EXPECT_EQ(window.GetFittedSize(roomy), natural);
    const QRect large(QPoint(0, 0), QSize(1366, natural.height() * 2 / 3));
    const QSize fitted = window.GetFittedSize(large);
    EXPECT_EQ(fitted.height() + frame.height(), large.height());
    EXPECT_EQ(fitted.width(), natural.width() + window.fBody->GetScrollBarExtents().width());
}

}  // namespace ScrollingBodyTests

#include "ScrollingBodyTest.moc"
