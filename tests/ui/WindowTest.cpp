// The window base: host notifications, window flags, geometry persistence
// and window-event codes.
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/GObservableState.h"

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIWindow.h"

namespace {

class WindowTest : public UiTest::LayerTest {};

class TestWindow : public GQUIWindow {
    Q_OBJECT
public:
    explicit TestWindow(bool inModal = true) : GQUIWindow(GString("Test window"), inModal)
    {
        (new QVBoxLayout(this))->addWidget(new QLabel(QStringLiteral("A window that remembers its place")));
        resize(300, 200);
    }
};

void AcceptNextModal()
{
    UiTest::WhenModal([](QWidget* inModal) { static_cast<QDialog*>(inModal)->accept(); });
}

TEST_F(WindowTest, EveryExecIsOneOpenedAndClosedPair)
{
    TestWindow window;
    AcceptNextModal();
    EXPECT_EQ(window.exec(), int(QDialog::Accepted));
    AcceptNextModal();
    window.exec();
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 2);
    EXPECT_EQ(UiTest::CountHooks("modal-closed"), 2);
    for (const UiTest::HookCall& call : UiTest::HookCalls()) {
        if (call.Kind.rfind("modal", 0) == 0) {
            EXPECT_EQ(call.Window, window.winId());
        }
    }
}

TEST_F(WindowTest, ShowThenExecOpensOnceAndClosesAtTheEndOfExec)
{
    TestWindow window;
    window.show();
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    AcceptNextModal();
    window.exec();
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    EXPECT_EQ(UiTest::CountHooks("modal-closed"), 1);
}

TEST_F(WindowTest, ShownAndHiddenModelessWindowStaysOpenedUntilDestroyed)
{
    {
        TestWindow window(false);
        window.show();
        window.hide();
        EXPECT_EQ(UiTest::CountHooks("modeless-opened"), 1);
        EXPECT_EQ(UiTest::CountHooks("modeless-closed"), 0);
    }
    EXPECT_EQ(UiTest::CountHooks("modeless-closed"), 1);
}

TEST_F(WindowTest, WindowFlagsFollowModality)
{
    TestWindow modal(true);
    EXPECT_EQ(modal.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(modal.windowFlags() & Qt::WindowContextHelpButtonHint);
    TestWindow tool(false);
    EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    GQUILayer::SetModelessAsToolWindows(false);
    TestWindow plain(false);
    GQUILayer::SetModelessAsToolWindows(true);
    EXPECT_NE(plain.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(modal.isSizeGripEnabled());
}

TEST_F(WindowTest, FirstShowCentresOnTheScreenAndTheSecondRestores)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        TestWindow first;
        first.show();
        QRect frame = first.frameGeometry();
        EXPECT_EQ(first.pos().x(), screen.x() + screen.width() / 2 - frame.width() / 2);
        first.move(40, 50);
        first.hide();
    }
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry/TestWindow")));
    TestWindow second;
    second.show();
    EXPECT_EQ(second.pos(), QPoint(40, 50));
    UiTest::SaveScreenPicture(&second, QStringLiteral("window-base"));
}

TEST_F(WindowTest, KeysOfNeverShownWindowsAndPersistenceOff)
{
    {
        TestWindow never;  // class name unknown before the first show: nothing written
    }
    {
        TestWindow suffixed;
        suffixed.SetGeometryKeySuffix(GString("_x"));
    }
    {
        TestWindow unsaved;
        unsaved.SetGeometryPersistence(false);
        unsaved.show();
        unsaved.move(10, 10);
        QSettings(GeometryFile(), QSettings::IniFormat).remove(QStringLiteral("Geometry/TestWindow"));
    }
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    QStringList keys = settings.allKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("Geometry/_x")));
    // Persistence off: the destructor wrote nothing (the hide of a visible
    // window still saves, but this one was never hidden).
    EXPECT_FALSE(keys.contains(QStringLiteral("Geometry/TestWindow")));
    EXPECT_EQ(keys.size(), 1);
}

TEST_F(WindowTest, WindowEventCodes)
{
    TestWindow window(false);
    window.show();
    QApplication::setActiveWindow(&window);
    window.hide();
    std::vector<int> codes;
    for (const UiTest::HookCall& call : UiTest::HookCalls())
        if (call.Kind == "window-event")
            codes.push_back(call.Code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 2), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0), codes.end());
    EXPECT_EQ(codes.back(), 3);
}

TEST_F(WindowTest, BoundStateShowsHidesAndFollowsTheWindow)
{
    GSimpleBoolState visible(false);
    TestWindow window(false);
    window.BindVisibleState(&visible);
    visible.Set(true);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(UiTest::CountHooks("modeless-opened"), 1);
    window.hide();
    EXPECT_FALSE(visible.Get());
    window.show();
    EXPECT_TRUE(visible.Get());
    visible.Set(false);
    EXPECT_FALSE(window.isVisible());
    window.BindVisibleState(nullptr);
    visible.Set(true);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, SplittersSharingANameKeepTheFirstRegistered)
{
    {
        TestWindow window;
        QSplitter* first = new QSplitter(&window);
        QSplitter* second = new QSplitter(&window);
        first->setObjectName(QStringLiteral("split"));
        second->setObjectName(QStringLiteral("split"));
        first->addWidget(new QWidget);
        first->addWidget(new QWidget);
        window.AddSplitter(first);
        window.AddSplitter(second);
        window.show();
        window.hide();
        QSettings settings(GeometryFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("Geometry/TestWindow/split")).toByteArray(), first->saveState());
        window.RemoveSplitter(second);
    }
}

}  // namespace

#include "WindowTest.moc"
