// The window base: host notifications, window flags, geometry persistence
// and window-event codes, the window kept on the screen, the end of a
// window whose constructor failed, and no window or box without room for it.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <stdexcept>

#include "core/GException.h"
#include "core/GObservableState.h"
#include "qtbridge/GQStringSupport.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/RootTemporaryDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "ui/GQUIMessageBox.h"
#include "ui/GQUIRoom.h"
#include "ui/GQUIWindow.h"

namespace {

class WindowTest : public UiTest::LayerTest {};

class TestWindow : public GQUIWindow {
    Q_OBJECT
public:
    explicit TestWindow(bool inModal = true,
                        const QString& inText = QStringLiteral("A window that remembers its place"))
        : GQUIWindow(GString("Test window"), inModal)
    {
        (new QVBoxLayout(this))->addWidget(new QLabel(inText));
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

// Qt's widgets use what they could not allocate, so a window is made and
// run, and a message box shown, only where the process has room for them;
// without it (here the heap refuses blocks of that size, as it does once
// the address space is used up) they fail with the framework's out-of-memory
// failure before Qt makes anything, and work again once the room is back.
TEST_F(WindowTest, WithoutRoomNoWindowIsMadeOrRunAndNoBoxShows)
{
    // Closes what comes up all the same, so that a window or box shown
    // without room fails the test instead of waiting for a user.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(2000);
    const int widgets = QApplication::allWidgets().size();
    HostRuntime::FailArrayAllocationsFrom(GQUIRoom::cMessageBox);
    EXPECT_THROW(TestWindow(), GMemoryException);
    EXPECT_THROW(GQUIMessageBox::Run(nullptr, QMessageBox::Critical, QStringLiteral("Title"), QStringLiteral("Text"),
                                     QMessageBox::Ok),
                 GMemoryException);
    HostRuntime::FailArrayAllocationsFrom(0);
    EXPECT_EQ(widgets, QApplication::allWidgets().size());

    // Built with room; what it does meanwhile takes the room its run needs.
    TestWindow window;
    HostRuntime::FailArrayAllocationsFrom(GQUIRoom::cWindow);
    EXPECT_THROW(window.exec(), GMemoryException);
    HostRuntime::FailArrayAllocationsFrom(0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 0);
    closer.stop();
    AcceptNextModal();
    EXPECT_EQ(window.exec(), int(QDialog::Accepted));
    UiTest::WhenModal([](QWidget* inBox) { static_cast<QDialog*>(inBox)->accept(); });
    GQUIMessageBox::Run(nullptr, QMessageBox::Critical, QStringLiteral("Title"), QStringLiteral("Text"),
                        QMessageBox::Ok);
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

// Opened after a window of its class that was wider than the screen (its
// place and size stored), a window lies wholly on the screen: a resizable
// one takes the stored size as far as the screen allows, one of a fixed size
// moves in.
TEST_F(WindowTest, OpensWhollyOnTheScreenAfterAWiderWindowOfItsClass)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool fixedSize : {false, true}) {
        QSettings(GeometryFile(), QSettings::IniFormat).clear();
        QString wideText = QStringLiteral("A name wider than the screen:");
        while (QFontMetrics(QApplication::font()).horizontalAdvance(wideText) < area.width() * 3 / 2)
            wideText += QStringLiteral(" Relvox_PDF_Settings");
        {
            TestWindow wide(true, wideText);
            if (fixedSize)
                wide.layout()->setSizeConstraint(QLayout::SetFixedSize);
            wide.show();
            wide.hide();
        }
        TestWindow narrow;
        if (fixedSize)
            narrow.layout()->setSizeConstraint(QLayout::SetFixedSize);
        narrow.show();
        const QString name = fixedSize ? QStringLiteral("window-after-a-wider-one-fixed")
                                       : QStringLiteral("window-after-a-wider-one");
        UiTest::SaveScreenPicture(&narrow, name);
        SCOPED_TRACE(name.toStdString());
        GTestSupport::ExpectWholeOnScreen(&narrow);
    }
}

// A window with a closed pane, placed near the bottom of the screen: opening
// the pane grows it, and it moves up as far as needed to stay on the screen;
// closing the pane gives the room back, to the window's first height.
class PaneWindow : public GQUIWindow {
    Q_OBJECT
public:
    PaneWindow() : GQUIWindow(GString("Window with a pane"), false)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Choose the pages to export.")));
        fPane = new GQUICollapsibleFrame(this, QStringLiteral("Options"), QStringLiteral("Options"), false, 0);
        auto* content = new QLabel(QStringLiteral("Marks, bleed and slug"));
        content->setMinimumHeight(220);
        fPane->SetContentWidget(content);
        layout->addWidget(fPane);
    }
    GQUICollapsibleFrame* fPane;
};

TEST_F(WindowTest, AGrowingWindowMovesUpAndAClosingPaneGivesTheRoomBack)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    PaneWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(window.x(), area.bottom() - window.frameGeometry().height() - 10);
    const QSize first = window.size();

    QTest::mouseClick(window.fPane->GetButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&window, &first] { return window.height() > first.height(); },
                                GTestSupport::cChildDeadlineMilliseconds));
    UiTest::SaveScreenPicture(&window, QStringLiteral("window-grown-by-its-pane"));
    GTestSupport::ExpectWholeOnScreen(&window);

    QTest::mouseClick(window.fPane->GetButton(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(window.height(), first.height());
    EXPECT_EQ(window.width(), first.width());
    UiTest::SaveScreenPicture(&window, QStringLiteral("window-pane-closed-again"));
    GTestSupport::ExpectWholeOnScreen(&window);
}

}  // namespace

// ---- A window whose constructor fails ------------------------------------------

namespace WindowConstructionTests {

enum Step { cWhole, cAfterChildren, cAfterSplitter, cAfterBinding, cAfterShow };

// A window with the parts windows often keep as members, a splitter
// registered with the window base and a state bound to it, whose
// constructor fails after the chosen step (not at all for cWhole).
class StepWindow : public GQUIWindow {
    Q_OBJECT
public:
    explicit StepWindow(int inFailAfter) : GQUIWindow(GString("Step window"), true), fSplitter(this)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("A window built step by step")));
        fSplitter.addWidget(new QLabel(QStringLiteral("left")));
        fSplitter.addWidget(new QLabel(QStringLiteral("right")));
        fSplitter.setObjectName(QStringLiteral("split"));
        layout->addWidget(&fSplitter);
        FailAfter(cAfterChildren, inFailAfter);
        AddSplitter(&fSplitter);
        FailAfter(cAfterSplitter, inFailAfter);
        BindVisibleState(&fVisible);
        FailAfter(cAfterBinding, inFailAfter);
        show();
        FailAfter(cAfterShow, inFailAfter);
    }

private:
    static void FailAfter(int inStep, int inFailAfter)
    {
        if (inStep == inFailAfter)
            throw std::runtime_error("the window could not be built");
    }

    QSplitter fSplitter;
    GSimpleBoolState fVisible{false};
};

// The child's exit code: 0 when the window failed as asked (or was built
// whole) and was destroyed, the host hearing of a shown window's close;
// 2 when the failure did not come out of the constructor; 3 when the host
// did not hear one close for each open. With "closed-call-fails" the host's
// closed call fails while the window is destroyed.
G_TEST_CHILD(UiWindowFailingAtAStep)
{
    const int step = std::stoi(inArguments.at(0));
    const bool closedCallFails = inArguments.size() > 1 && inArguments[1] == "closed-call-fails";
    GQUILayer::Initialize();
    UiTest::InstallRecordingHooks();
    if (closedCallFails)
        GQUILayer::SetModalClosedHook([](WId) { throw std::runtime_error("the host's closed call failed"); });
    GTestSupport::RootTemporaryDir geometryFolder("geometry");
    GQUILayer::SetGeometrySettingsPath(
        GQStringSupport::ToGPathName(geometryFolder.filePath(QStringLiteral("geometry.ini")), true));
    bool failed = false;
    try {
        StepWindow window(step);
    } catch (const std::runtime_error&) {
        failed = true;
    }
    if (failed != (step != cWhole))
        return 2;
    if (!closedCallFails && UiTest::CountHooks("modal-opened") != UiTest::CountHooks("modal-closed"))
        return 3;
    return 0;
}

TEST(WindowConstructionTest, AWindowFailingAtEachStepIsDestroyedWithoutACrash)
{
    const struct {
        const char* Name;
        Step FailAfter;
        const char* Host;
    } cases[] = {
        {"children", cAfterChildren, ""},
        {"splitter registered", cAfterSplitter, ""},
        {"state bound", cAfterBinding, ""},
        {"shown", cAfterShow, ""},
        {"shown, the host's closed call failing", cAfterShow, "closed-call-fails"},
        {"built whole", cWhole, ""},
    };
    // The children fill freed memory, so a window that touches a part of it
    // already destroyed fails at once instead of reading what is left there.
    setenv("MALLOC_PERTURB_", "165", 1);
    for (const auto& c : cases)
        EXPECT_EQ(GTestSupport::RunChild("UiWindowFailingAtAStep", {std::to_string(c.FailAfter), c.Host}), 0)
            << c.Name;
    unsetenv("MALLOC_PERTURB_");
}

}  // namespace WindowConstructionTests

#include "WindowTest.moc"
