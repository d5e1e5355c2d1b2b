// Keyboard focus between an embedded widget's children and the native
// parent, and the layout debugger's drawing.
#include <QGridLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <windows.h>

#include "shim/Win32ShimWindows.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GBQLayoutDebugger.h"
#include "ui/GQUIWinWidget.h"

namespace {

// Exposes the native-message entry point, which only a Windows platform calls.
class TestWinWidget : public GQUIWinWidget {
public:
    using GQUIWinWidget::GQUIWinWidget;
    using GQUIWinWidget::nativeEvent;
};

class EmbeddingFocusTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32Shim::ResetWindows();
        fHost = Win32Shim::RegisterWindow({});
        fWidget.reset(new TestWinWidget(fHost));
        QVBoxLayout* layout = new QVBoxLayout(fWidget.get());
        fFirst = new QLineEdit;
        fLast = new QLineEdit;
        layout->addWidget(fFirst);
        layout->addWidget(fLast);
        fWidget->show();
        QApplication::setActiveWindow(fWidget.get());
        Win32Shim::ClearWindowCalls();
    }
    void TearDown() override
    {
        fWidget.reset();
        Win32Shim::ResetWindows();
    }

    HWND fHost = nullptr;
    std::unique_ptr<TestWinWidget> fWidget;
    QLineEdit* fFirst = nullptr;
    QLineEdit* fLast = nullptr;
};

TEST_F(EmbeddingFocusTest, TabFromTheLastChildGoesToTheNativeParent)
{
    fLast->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(fLast, Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), fHost);
    EXPECT_EQ(Win32Shim::GetWindowCalls("SetFocus", fHost).size(), 1u);
}

TEST_F(EmbeddingFocusTest, BacktabFromTheFirstChildGoesToTheNativeParent)
{
    fFirst->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(fFirst, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(GetFocus(), fHost);
    // Within the children Tab stays in Qt.
    Win32Shim::ClearWindowCalls();
    fFirst->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(fFirst, Qt::Key_Tab);
    EXPECT_TRUE(Win32Shim::GetWindowCalls("SetFocus").empty());
    EXPECT_TRUE(fLast->hasFocus());
}

TEST_F(EmbeddingFocusTest, SetFocusMessageFocusesTheFirstOrWithShiftTheLastChild)
{
    MSG message = {};
    message.message = WM_SETFOCUS;
    long result = 0;
    EXPECT_FALSE(fWidget->nativeEvent("windows_generic_MSG", &message, &result));
    EXPECT_TRUE(fFirst->hasFocus());

    Win32Shim::SetKeyDown(VK_SHIFT, true);
    EXPECT_FALSE(fWidget->nativeEvent("windows_generic_MSG", &message, &result));
    Win32Shim::SetKeyDown(VK_SHIFT, false);
    EXPECT_TRUE(fLast->hasFocus());
}

TEST(LayoutDebuggerTest, OutlinesLayoutsRedGridCellsAndWidgetsBlue)
{
    QWidget fixture;
    fixture.resize(200, 120);
    QGridLayout* grid = new QGridLayout(&fixture);
    grid->setContentsMargins(10, 10, 10, 10);
    QWidget* child = new QWidget;
    QWidget* hidden = new QWidget;
    child->setFixedSize(20, 20);
    grid->addWidget(child, 0, 0, Qt::AlignCenter);  // smaller than its cell
    grid->addWidget(new QWidget, 0, 1);
    grid->addWidget(hidden, 1, 0);
    hidden->hide();
    fixture.show();
    GBQLayoutDebugger debugger;
    qApp->installEventFilter(&debugger);
    QImage picture = fixture.grab().toImage();
    qApp->removeEventFilter(&debugger);
    UiTest::SavePicture(picture, QStringLiteral("layout-debugger"));

    // The widget's own rectangle is blue at its corner; the layout's
    // geometry is red at its inset corner; the child is outlined in blue.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::blue));
    // The grid cell around the small child is dotted red: red and
    // background pixels alternate along its top edge.
    QRect cell = grid->cellRect(0, 0);
    int red = 0;
    for (int x = cell.left() + 2; x < cell.right() - 2; ++x)
        red += picture.pixelColor(x, cell.top()) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GT(red, 5);
    EXPECT_LT(red, cell.width() - 8);
    QPoint childCorner = child->geometry().topLeft();
    EXPECT_EQ(picture.pixelColor(childCorner), QColor(Qt::blue));
    // Nothing is drawn inside the hidden widget's cell but the cell itself.
    EXPECT_NE(picture.pixelColor(hidden->geometry().center()), QColor(Qt::blue));

    // A widget without a layout: only the blue outline.
    QWidget bare;
    bare.resize(40, 30);
    bare.show();
    qApp->installEventFilter(&debugger);
    QImage barePicture = bare.grab().toImage();
    qApp->removeEventFilter(&debugger);
    EXPECT_EQ(barePicture.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_NE(barePicture.pixelColor(20, 15), QColor(Qt::red));
}

}  // namespace
