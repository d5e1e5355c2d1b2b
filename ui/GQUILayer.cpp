/*
 * Starts and stops the Qt side of the library inside a process that may already have its own Qt
 * application. Initialize and Finalize are counted: the first start finds, shares or creates the
 * application, and the last stop clears the host's settings and gives the share back. Between them
 * the layer keeps the callbacks through which the host learns of windows opening and closing, and
 * chooses the default parent for new windows. Everything is kept in one LayerState reached through
 * State(). Settings that shape the application must be made before the first Initialize.
 */
#include "ui/GQUILayer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include "core/GAutoPtr.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUserMessage.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "qtbridge/GBQCSharedObject.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GBQLayoutDebugger.h"
#include "ui/GQEventsSenderHelper.h"
#include "ui/GQUIHelpHandler.h"
#include "ui/GQUIRoom.h"
#include "ui/GQUINativeLookingApplication.h"
#include "ui/GQUISupport.h"
#include "ui/GQUIUserMessage.h"
#include "ui/GQUIWinWidget.h"

namespace {

// Process-wide state of the layer.
struct LayerState {
    // Initialize calls not yet matched by Finalize.
    int32_t fStartCount = 0;
    // Null until SetQtLibraryPath is called; the folder of the library itself is used then.
    GAutoPtr<GPathName> fQtLibraryPath;
    // Empty means the default file in the special folder.
    GPathName fGeometrySettingsPath;
    bool fNativeLook = true;
    bool fModelessAsToolWindows = true;
    bool fActiveWindowAsParent = true;
    // Set while the layer holds a share in the application, and null when the application belongs
    // to the host alone. ReleaseApplication goes by this.
    QCoreApplication* fApplicationHeld = nullptr;
    GAutoPtr<GQEventsSenderHelper> fEventsSender;
    GAutoPtr<GBQLayoutDebugger> fLayoutDebugger;

    GQUILayer::WindowHook fModalOpened;
    GQUILayer::WindowHook fModalClosed;
    GQUILayer::WindowHook fModelessOpened;
    GQUILayer::WindowHook fModelessClosed;
    GQUILayer::WindowEventHook fWindowEvent;
    GQUILayer::HostWindowProvider fHostWindowProvider;
    // Built together with fHostWindowProvider and present just while a provider is set.
    GAutoPtr<GQUIWidgetWrapper> fHostWindowWrapper;
};

LayerState& State()
{
    // Never destroyed: widgets it may still hold cannot outlive the Qt
    // application, which is gone when static objects are destroyed.
    static LayerState* sState = new LayerState;
    return *sState;
}

const int32_t cGeometrySettingsFolder = 36;
const char* const cGeometrySettingsFile = "UIGeometrySettingsQt5.ini";

void AddQtLibraryPath()
{
    LayerState& state = State();
    GPathName folder;
    if (!state.fQtLibraryPath.IsNull() && !state.fQtLibraryPath->IsEmpty())
        folder = *state.fQtLibraryPath;
    else {
        GPathName library;
        GFileSystem::GetDllPath(library);
        folder = library.GetBranch();
    }
    QCoreApplication::addLibraryPath(GQStringSupport::ToQString(folder));
}

QApplication* CreateApplication(unsigned int inShares)
{
    LayerState& state = State();
    // Must precede the constructor below: Qt loads its platform plugin while the application is
    // being built and searches the library paths for it.
    AddQtLibraryPath();
    QApplication* application = new GQUINativeLookingApplication<QApplication>();
    state.fApplicationHeld = application;
    // One share for a new application, or the former holders' shares plus one when it replaces
    // another.
    GBQCSharedObject::Acquire(application, inShares);
    state.fEventsSender.Reset(new GQEventsSenderHelper());
    return application;
}

void AdjustApplication(QApplication* ioApplication)
{
    QPalette palette = QGuiApplication::palette();
    // Selected rows in list widgets keep their active colours when the window loses focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    QApplication::setPalette(palette, "QListWidget");

    // Makes English without group separators the default locale, so 1234.5 is written as 1234.5
    // and not as 1,234.5.
    QLocale locale(QLocale::English, QLocale::AnyCountry);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);

    QApplication::setWindowIcon(GQUISupport::LoadIcon(QStringLiteral("App_Icon.png")));
    // Shrinks the menu arrow of tool buttons to nothing.
    ioApplication->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { height:0;width:0; }"));
}

}  // namespace

void GQUILayer::Initialize()
{
    LayerState& state = State();
    // Nested starts just count: after two calls, the first Finalize changes nothing but the count.
    if (state.fStartCount++ != 0)
        return;
    GBasicFrameworkCoreLayer::Initialize();
    SetUpApplication();
    RegisterStrings();
    GQUIHelpHandler::Initialize();
    // Only the default message instance gives way to the Qt one; one that was installed by someone
    // else stays.
    if (GUserMessage::HasDefaultInstance())
        GUserMessage::SetInstance(new GQUIUserMessage());
}

void GQUILayer::SetUpApplication()
{
    LayerState& state = State();
    QCoreApplication* current = QCoreApplication::instance();
    if (current == nullptr)
        CreateApplication(1);
    else if (qobject_cast<QApplication*>(current) != nullptr) {
        // An application that is not shared belongs to the host: no share is taken, and
        // fApplicationHeld stays null so that none is released later.
        if (GBQCSharedObject::IsShared(current)) {
            state.fApplicationHeld = current;
            GBQCSharedObject::Acquire(current, 1);
        }
    }
    else if (GBQCSharedObject::IsShared(current)) {
        // A shared non-GUI application: replaced by a GUI one that keeps the
        // other holders' shares.
        int shares = GBQCSharedObject::GetRefCount(current);
        // Qt allows one application object at a time, so the old one goes before the new one is
        // built. Its count is read beforehand: with 2 holders, the new application starts with 3
        // shares.
        delete current;
        CreateApplication(unsigned(shares) + 1);
    }

    // Asked for again because the object may just have been replaced. The result is null when an
    // unshared non-GUI application was left in place; the widget set-up below is then skipped.
    QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return;
    if (GPreferences::GetBool(GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"))) {
        state.fLayoutDebugger.Reset(new GBQLayoutDebugger(nullptr));
        application->installEventFilter(state.fLayoutDebugger.Get());
    }
    // Applies to a host's own QApplication too, not just to one created here.
    if (state.fNativeLook)
        AdjustApplication(application);
    // Delivers the events queued so far, so event handlers can run before Initialize returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GQUILayer::Finalize()
{
    LayerState& state = State();
    if (--state.fStartCount == 0) {
        GQUIHelpHandler::Finalize();
        // Clears the callbacks so that none is called into the host after the last stop.
        state.fModalOpened = nullptr;
        state.fModalClosed = nullptr;
        state.fModelessOpened = nullptr;
        state.fModelessClosed = nullptr;
        state.fHostWindowProvider = nullptr;
        // The wrapper is a widget and has to go while the application still exists.
        state.fHostWindowWrapper.Reset();
        // The sender stops listening before the core layer shuts down and is deleted after it,
        // still ahead of the application.
        if (!state.fEventsSender.IsNull())
            state.fEventsSender->StopListening();
        state.fQtLibraryPath.Reset();
        GBasicFrameworkCoreLayer::Finalize();
        state.fEventsSender.Reset();
        ReleaseApplication();
    }
    // A Finalize without a matching start takes the count to -1; putting it back to 0 lets the
    // next Initialize do the full start.
    if (state.fStartCount < 0)
        state.fStartCount = 0;
}

void GQUILayer::ReleaseApplication()
{
    LayerState& state = State();
    if (state.fApplicationHeld != nullptr) {
        // Cleared first, so a second call cannot give back the same share twice.
        state.fApplicationHeld = nullptr;
        GBQCSharedObject::Release(QCoreApplication::instance(), 1);
    }
    // Looked up again because the release may have ended the application. If it lives on, the
    // filter is taken off before the debugger is deleted.
    QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application != nullptr && !state.fLayoutDebugger.IsNull())
        application->removeEventFilter(state.fLayoutDebugger.Get());
    state.fLayoutDebugger.Reset();
}

int32_t GQUILayer::GetStartCount()
{
    return State().fStartCount;
}

void GQUILayer::SetNativeLook(bool inNativeLook)
{
    // Read once, during the first Initialize; a later change leaves a running application as it
    // is.
    State().fNativeLook = inNativeLook;
}

void GQUILayer::SetModelessAsToolWindows(bool inToolWindows)
{
    State().fModelessAsToolWindows = inToolWindows;
}

bool GQUILayer::GetModelessAsToolWindows()
{
    return State().fModelessAsToolWindows;
}

void GQUILayer::SetUseActiveWindowAsParent(bool inUseActiveWindow)
{
    // Matters just while no host window wrapper exists; see GetDefaultParent.
    State().fActiveWindowAsParent = inUseActiveWindow;
}

void GQUILayer::SetQtLibraryPath(const GPathName& inPath)
{
    // Used when the layer creates an application, so it must be set before Initialize. The last
    // Finalize drops it, and a restart needs it set again.
    State().fQtLibraryPath.Reset(new GPathName(inPath));
}

void GQUILayer::SetGeometrySettingsPath(const GPathName& inPath)
{
    State().fGeometrySettingsPath = inPath;
}

void GQUILayer::GetGeometrySettingsPath(GPathName& outPath)
{
    const GPathName& override = State().fGeometrySettingsPath;
    if (!override.IsEmpty())
        outPath = override;
    else
        outPath = GFileSystem::GetSpecialPath(cGeometrySettingsFolder) / GPathName(GString(cGeometrySettingsFile));
}

void GQUILayer::SetWidgetSizeAttribute(QWidget* inWidget)
{
    // A widget that already has one of the size attributes keeps it.
    if (inWidget == nullptr || inWidget->testAttribute(Qt::WA_MacMiniSize) ||
        inWidget->testAttribute(Qt::WA_MacSmallSize) || inWidget->testAttribute(Qt::WA_MacNormalSize) ||
        inWidget->testAttribute(Qt::WA_MacVariableSize))
        return;
    // The check by class name also covers subclasses. Tabs and menus get the normal size,
    // everything else the small one.
    bool normal = inWidget->inherits("QTabWidget") || inWidget->inherits("QTabBar") || inWidget->inherits("QMenu");
    inWidget->setAttribute(normal ? Qt::WA_MacNormalSize : Qt::WA_MacSmallSize);
}

GBQLayoutDebugger* GQUILayer::GetLayoutDebugger()
{
    // Null unless the preference for layout guides was on at start-up.
    return State().fLayoutDebugger.Get();
}

void GQUILayer::SetModalOpenedHook(WindowHook inHook)
{
    State().fModalOpened = inHook;
}

void GQUILayer::SetModalClosedHook(WindowHook inHook)
{
    State().fModalClosed = inHook;
}

void GQUILayer::SetModelessOpenedHook(WindowHook inHook)
{
    State().fModelessOpened = inHook;
}

void GQUILayer::SetModelessClosedHook(WindowHook inHook)
{
    State().fModelessClosed = inHook;
}

void GQUILayer::SetWindowEventHook(WindowEventHook inHook)
{
    State().fWindowEvent = inHook;
}

void GQUILayer::SetHostWindowProvider(HostWindowProvider inProvider)
{
    // The wrapper is the library's first widget, which sets up the fonts
    // too: only where the process has room for it (GQUIRoom).
    if (inProvider)
        GQUIRoom::Ensure(GQUIRoom::cWindow);
    LayerState& state = State();
    // The new wrapper is whole before anything is replaced: a provider or a
    // wrapper that fails leaves the layer as it was.
    GQUIWidgetWrapper* const wrapper = inProvider ? new GQUIWidgetWrapper(inProvider()) : nullptr;
    // A null provider clears both members, and GetDefaultParent falls back to the active window.
    state.fHostWindowProvider = inProvider;
    state.fHostWindowWrapper.Reset(wrapper);
}

// Each hook is called through a copy: a hook may replace or clear itself
// while it runs.
void GQUILayer::NotifyModalOpened(WId inWindow)
{
    if (const WindowHook hook = State().fModalOpened)
        hook(inWindow);
}

void GQUILayer::NotifyModalClosed(WId inWindow)
{
    if (const WindowHook hook = State().fModalClosed)
        hook(inWindow);
}

void GQUILayer::NotifyModelessOpened(WId inWindow)
{
    if (const WindowHook hook = State().fModelessOpened)
        hook(inWindow);
}

void GQUILayer::NotifyModelessClosed(WId inWindow)
{
    if (const WindowHook hook = State().fModelessClosed)
        hook(inWindow);
}

void GQUILayer::NotifyWindowEvent(WId inWindow, int inCode)
{
    if (const WindowEventHook hook = State().fWindowEvent)
        hook(inWindow, inCode);
}

HWND GQUILayer::GetHostWindow()
{
    // The provider is asked on every call, so the answer follows the host, while the wrapper keeps
    // the window it was given when the provider was set.
    const HostWindowProvider provider = State().fHostWindowProvider;
    return provider ? provider() : nullptr;
}

QWidget* GQUILayer::GetDefaultParent()
{
    LayerState& state = State();
    // The host's wrapper comes before the active window. The result can be null even with
    // fActiveWindowAsParent set, as Qt reports no active window while none of the application's
    // windows has the focus.
    if (!state.fHostWindowWrapper.IsNull())
        return state.fHostWindowWrapper.Get();
    if (state.fActiveWindowAsParent)
        return QApplication::activeWindow();
    return nullptr;
}

GQUIWidgetWrapper* GQUILayer::GetHostWindowWrapper()
{
    return State().fHostWindowWrapper.Get();
}
