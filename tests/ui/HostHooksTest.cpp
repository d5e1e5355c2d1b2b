// Host hooks, the host-window wrapper and the default parent.
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWizardPage>
#include <cstdio>
#include <memory>
#include <string>

#include <windows.h>

#include "core/GException.h"
#include "qtbridge/GQStringSupport.h"
#include "shim/Win32ShimFaults.h"
#include "shim/Win32ShimWindows.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIRoom.h"
#include "ui/GQUIWinWidget.h"

namespace {

HWND sHostWindow = nullptr;
int sProviderCalls = 0;

HWND ProvideHostWindow()
{
    ++sProviderCalls;
    return sHostWindow;
}

class HostHooksTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        Win32Shim::ResetWindows();
        sHostWindow = Win32Shim::RegisterWindow({});
        sProviderCalls = 0;
    }
    void TearDown() override
    {
        UiTest::LayerTest::TearDown();
        Win32Shim::ResetWindows();
    }
};

TEST_F(HostHooksTest, DefaultParentIsTheWrapperThenTheActiveWindowThenNone)
{
    EXPECT_EQ(GQUILayer::GetDefaultParent(), QApplication::activeWindow());
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    EXPECT_EQ(GQUILayer::GetDefaultParent(), &active);
    GQUILayer::SetUseActiveWindowAsParent(false);
    EXPECT_EQ(GQUILayer::GetDefaultParent(), nullptr);
    GQUILayer::SetUseActiveWindowAsParent(true);

    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    EXPECT_EQ(sProviderCalls, 1);
    GQUIWidgetWrapper* wrapper = GQUILayer::GetHostWindowWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GQUILayer::GetDefaultParent(), wrapper);
    EXPECT_EQ(wrapper->GetNativeParent(), sHostWindow);
    EXPECT_EQ(sProviderCalls, 1);  // the wrapper was built once
    EXPECT_EQ(GQUILayer::GetHostWindow(), sHostWindow);

    // The wrapper's own window became a child window of the host.
    Win32Shim::WindowState embedded = Win32Shim::GetWindowState(reinterpret_cast<HWND>(wrapper->winId()));
    EXPECT_EQ(embedded.Parent, sHostWindow);
    EXPECT_EQ(embedded.Style, LONG(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
}

TEST_F(HostHooksTest, ReinstallingOrClearingTheProviderDeletesTheWrapper)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QPointer<GQUIWidgetWrapper> first = GQUILayer::GetHostWindowWrapper();
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    EXPECT_TRUE(first.isNull());
    QPointer<GQUIWidgetWrapper> second = GQUILayer::GetHostWindowWrapper();
    ASSERT_FALSE(second.isNull());
    GQUILayer::SetHostWindowProvider(nullptr);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(GQUILayer::GetHostWindow(), nullptr);
    EXPECT_EQ(GQUILayer::GetDefaultParent(), QApplication::activeWindow());
}

// Without room for a widget (the heap refuses blocks of that size, as it does
// once the address space is used up) no wrapper is built: the framework's
// out-of-memory failure comes before Qt makes anything, and the old wrapper
// stays.
TEST_F(HostHooksTest, WithoutRoomNoWrapperIsBuilt)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QPointer<GQUIWidgetWrapper> first = GQUILayer::GetHostWindowWrapper();
    HostRuntime::FailArrayAllocationsFrom(GQUIRoom::cWindow);
    EXPECT_THROW(GQUILayer::SetHostWindowProvider(ProvideHostWindow), GMemoryException);
    HostRuntime::FailArrayAllocationsFrom(0);
    EXPECT_EQ(sProviderCalls, 1);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.data(), GQUILayer::GetHostWindowWrapper());
}

TEST_F(HostHooksTest, LastFinalizeClearsAllHooksButTheWindowEventHook)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QPointer<GQUIWidgetWrapper> wrapper = GQUILayer::GetHostWindowWrapper();
    GQUILayer::Initialize();
    GQUILayer::Finalize();  // not the last: everything stays
    GQUILayer::NotifyModalOpened(1);
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    EXPECT_FALSE(wrapper.isNull());

    GQUILayer::Finalize();
    EXPECT_TRUE(wrapper.isNull());
    UiTest::HookCalls().clear();
    GQUILayer::NotifyModalOpened(1);
    GQUILayer::NotifyModalClosed(1);
    GQUILayer::NotifyModelessOpened(1);
    GQUILayer::NotifyModelessClosed(1);
    GQUILayer::NotifyWindowEvent(1, 2);
    ASSERT_EQ(UiTest::HookCalls().size(), 1u);
    EXPECT_EQ(UiTest::HookCalls()[0].Kind, "window-event");
    EXPECT_EQ(GQUILayer::GetHostWindow(), nullptr);
    GQUILayer::Initialize();  // for the fixture's Finalize
}

std::weak_ptr<int> sHookCapture;
bool sCaptureAliveAfterClear = false;

// A one-shot hook clears itself while it runs: what it captured lives until
// it returns.
TEST_F(HostHooksTest, HookThatClearsItselfKeepsItsCapturesUntilItReturns)
{
    auto capture = std::make_shared<int>(7);
    sHookCapture = capture;
    sCaptureAliveAfterClear = false;
    GQUILayer::SetModalClosedHook([capture](WId) {
        GQUILayer::SetModalClosedHook(nullptr);
        sCaptureAliveAfterClear = !sHookCapture.expired();
    });
    capture.reset();
    GQUILayer::NotifyModalClosed(1);
    EXPECT_TRUE(sCaptureAliveAfterClear);
    EXPECT_TRUE(sHookCapture.expired());
}

// A modal dialog under the host's main window disables the host while it
// runs and enables it afterwards; the host hears one opened and one closed call.
TEST_F(HostHooksTest, ModalDialogDisablesTheHostWhileItRuns)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QDialog dialog(GQUILayer::GetDefaultParent());
    dialog.setModal(true);
    bool disabledWhileUp = false;
    UiTest::WhenModal([&](QWidget* inModal) {
        disabledWhileUp = !Win32Shim::GetWindowState(sHostWindow).Enabled;
        static_cast<QDialog*>(inModal)->accept();
    });
    Win32Shim::ClearWindowCalls();
    dialog.exec();
    EXPECT_TRUE(disabledWhileUp);
    EXPECT_TRUE(Win32Shim::GetWindowState(sHostWindow).Enabled);
    std::vector<Win32Shim::WindowCall> calls = Win32Shim::GetWindowCalls("EnableWindow", sHostWindow);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Argument, FALSE);
    EXPECT_EQ(calls[1].Argument, TRUE);
}

// With two modal children up, hiding the inner one leaves the host disabled
// until the outer one hides too.
TEST_F(HostHooksTest, NestedModalChildrenKeepTheHostDisabledUntilTheLastHides)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QDialog outer(GQUILayer::GetDefaultParent());
    outer.setModal(true);
    bool disabledAfterInner = false;
    UiTest::WhenModal([&](QWidget*) {
        QDialog inner(GQUILayer::GetDefaultParent());
        inner.setModal(true);
        UiTest::WhenModal([](QWidget* inModal) { static_cast<QDialog*>(inModal)->accept(); });
        inner.exec();
        disabledAfterInner = !Win32Shim::GetWindowState(sHostWindow).Enabled;
        outer.accept();
    });
    outer.exec();
    EXPECT_TRUE(disabledAfterInner);
    EXPECT_TRUE(Win32Shim::GetWindowState(sHostWindow).Enabled);
}

TEST_F(HostHooksTest, ModelessChildAndWizardPageLeaveTheHostAlone)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    Win32Shim::ClearWindowCalls();
    QDialog modeless(GQUILayer::GetDefaultParent());
    modeless.show();
    QApplication::processEvents();
    modeless.hide();
    // A modal wizard page shown as a window of the wrapper is no dialog of the host.
    QWizardPage* page = new QWizardPage(GQUILayer::GetDefaultParent());
    page->setWindowFlags(Qt::Window);
    page->setWindowModality(Qt::ApplicationModal);
    page->show();
    QApplication::processEvents();
    page->hide();
    delete page;
    EXPECT_TRUE(Win32Shim::GetWindowCalls("EnableWindow").empty());
    EXPECT_TRUE(Win32Shim::GetWindowState(sHostWindow).Enabled);
}

// A delete-on-close child closing must not make the layer's wrapper delete
// itself: the layer still hands it out as the default parent.
TEST_F(HostHooksTest, WrapperSurvivesADeleteOnCloseChild)
{
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QPointer<GQUIWidgetWrapper> wrapper = GQUILayer::GetHostWindowWrapper();
    QDialog* dialog = new QDialog(wrapper);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QApplication::processEvents();
    Win32Shim::ClearWindowCalls();
    dialog->close();
    // Deferred deletions run when a loop returns: run one to the end.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(wrapper.isNull());
    EXPECT_EQ(GQUILayer::GetDefaultParent(), wrapper.data());
    // Closing a child gives the activation back to the host.
    EXPECT_EQ(Win32Shim::GetWindowCalls("SetActiveWindow", sHostWindow).size(), 1u);
}

// A modal dialog under the host's window whose EnableWindow on the host
// finds no memory: its k-th allocation fails (1 as the dialog shows, 2 as it
// hides), or ("lasting") its k-th call and every later one fail for want of
// memory (1 as the dialog shows, 2 as it hides). The wrapper's event
// filter meets the failure inside Qt's show or hide. The user presses OK,
// whose slot stops what it throws, as every slot that runs the library's
// code does, and reads and closes every box. Arguments: k, "allocation" or
// "lasting", and what the user is to be told: "nothing", "stays enabled"
// (that the host's window could not be disabled while the dialog is up) or
// "stays disabled" (that it could not be enabled again).
// Exit codes: 0 the dialog's loop ended, no exception reached the slot or
// left EnableWindow, the user read what was expected, once, and the host's
// window is enabled afterwards (with every call failing from the k-th on, it
// stays as it was until the faults end, and the next dialog enables it as it
// closes); 2 nothing failed; 3 an exception reached the slot; 4 an
// exception left EnableWindow; 5 the user read something else; 6 the host's
// window ends disabled; 7 its state while every call failed was not the one
// told. A loop that never ends is the parent's deadline.
G_TEST_CHILD(UiModalDialogWithoutMemoryForTheHost)
{
    const uint64_t nth = std::stoull(inArguments.at(0));
    const bool lasting = inArguments.at(1) == "lasting";
    const std::string expected = inArguments.at(2);
    GQUILayer::Initialize();
    Win32Shim::ResetWindows();
    sHostWindow = Win32Shim::RegisterWindow({});
    GQUILayer::SetHostWindowProvider(ProvideHostWindow);
    QDialog dialog(GQUILayer::GetDefaultParent());
    dialog.setModal(true);
    bool okPressed = false;
    bool reachedTheSlot = false;
    QStringList told;
    // The user: reads and closes every box, and presses OK once (a timer
    // of its own, as a box may come while OK's slot runs).
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            told << box->text();
            box->accept();
        } else if (modal == &dialog && !okPressed) {
            okPressed = true;
            QTimer::singleShot(0, &dialog, [&] {
                try {
                    dialog.accept();
                } catch (...) {
                    reachedTheSlot = true;
                }
            });
        }
    });
    user.start(10);
    Win32Shim::ClearWindowCalls();  // each record of a call takes memory anew
    Win32Shim::WatchCalls("EnableWindow");
    if (lasting)
        Win32Shim::FailCallsFrom("EnableWindow", nth, ERROR_NOT_ENOUGH_MEMORY);
    else
        HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, nth);
    dialog.exec();
    const bool enabledWithoutMemory = Win32Shim::GetWindowState(sHostWindow).Enabled;
    HostRuntime::FailAllocationAt(0);
    const bool fired = HostRuntime::GetCounters().FailedAttempts != 0 || Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    const bool thrown = Win32Shim::HasWatchedCallThrown();
    Win32Shim::WatchCalls("");
    if (lasting) {
        okPressed = false;
        dialog.exec();
    }
    user.stop();
    QStringList expectedTold;
    if (expected != "nothing")
        expectedTold << GQStringSupport::ToQString(GSimpleException(expected == "stays enabled"
                                                                        ? GQUIWinWidget::cParentStaysEnabledText
                                                                        : GQUIWinWidget::cParentStaysDisabledText)
                                                       .GetDescription());
    if (!fired)
        return 2;
    if (reachedTheSlot)
        return 3;
    if (thrown)
        return 4;
    if (told != expectedTold) {
        std::fprintf(stderr, "told: %s\n", told.join(" | ").toStdString().c_str());
        return 5;
    }
    if (lasting && enabledWithoutMemory != (expected == "stays enabled"))
        return 7;
    return Win32Shim::GetWindowState(sHostWindow).Enabled ? 0 : 6;
}

// Showing and hiding alike: the host's window is disabled, or enabled again,
// at a second try, with nothing to tell, or, while no memory is left for it,
// the user reads, once, that it stays enabled or disabled; never that memory
// ran out, which the dialog's owner would take for a failure of its work.
TEST(ModalChildWithoutMemoryTest, TheDialogsLoopEndsAndTheUserIsToldWhatBecameOfTheHostsWindow)
{
    const struct {
        const char* Nth;
        const char* Mode;
        const char* Told;
    } cases[] = {
        {"1", "allocation", "nothing"},
        {"2", "allocation", "nothing"},
        {"1", "lasting", "stays enabled"},
        {"2", "lasting", "stays disabled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(0, GTestSupport::RunChild("UiModalDialogWithoutMemoryForTheHost", {c.Nth, c.Mode, c.Told}))
            << "allocation " << c.Nth << " inside EnableWindow, " << c.Mode;
}

}  // namespace
