#include "ui/GQUIWindow.h"

#include <QApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWindow>

#include <windows.h>

#include "core/GObservableState.h"
#include "core/ScopeGuard.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIRoom.h"
#include "ui/GQUIScrollingBody.h"
#include "ui/GQUISupport.h"

namespace {

const char* const cGeometryPrefix = "Geometry/";
const Qt::WindowFlags::Int cContextHelpButton = 0x10000;  // Qt::WindowContextHelpButtonHint
const Qt::WindowFlags::Int cWindowTypeMask = 0xFF;

// The window's parent, once the process has room for the window: Qt is
// asked for nothing of a window that could not be had whole (GQUIRoom).
QWidget* ParentWithRoom(QWidget* inParent)
{
    GQUIRoom::Ensure(GQUIRoom::cWindow);
    return inParent != nullptr ? inParent : GQUILayer::GetDefaultParent();
}

}  // namespace

GQUIWindow::GQUIWindow(const GString& inTitle, bool inModal, QWidget* inParent)
    : QDialog(ParentWithRoom(inParent), Qt::WindowFlags()),
      fModal(inModal),
      fOpened(false),
      fPersistent(true),
      fFollowsScreen(false)
{
    fSettingsFile = GQUISupport::GetGeometrySettingsFile();
    Qt::WindowFlags::Int flags = windowFlags();
    if (fModal) {
        setWindowModality(Qt::ApplicationModal);
        setModal(true);
        flags &= ~cContextHelpButton;
    }
    else if (GQUILayer::GetModelessAsToolWindows())
        flags = (flags & ~cWindowTypeMask) | Qt::Tool;
    else
        flags &= ~cContextHelpButton;
    setWindowFlags(Qt::WindowFlags(flags));
    setWindowTitle(GQStringSupport::ToQString(inTitle));
    setSizeGripEnabled(true);
}

GQUIWindow::~GQUIWindow()
{
    // Also the end of a window whose constructor failed: nothing of it may
    // throw (an exception leaving a destructor ends the host), so a geometry
    // that cannot be written is not kept, and a failing closed call still
    // lets the window go.
    try {
        if (fPersistent)
            SaveGeometry();
    } catch (...) {
    }
    fSplitters.RemoveAll();
    try {
        NotifyClosed();
    } catch (...) {
        fOpened = false;
    }
    fBinding.Reset();
}

void GQUIWindow::NotifyOpened()
{
    if (fOpened)
        return;
    if (fModal)
        GQUILayer::NotifyModalOpened(winId());
    else
        GQUILayer::NotifyModelessOpened(winId());
    fOpened = true;
}

void GQUIWindow::NotifyClosed()
{
    if (!fOpened)
        return;
    if (fModal)
        GQUILayer::NotifyModalClosed(winId());
    else
        GQUILayer::NotifyModelessClosed(winId());
    fOpened = false;
}

int GQUIWindow::exec()
{
    // What the window read since it was built may have taken the room its
    // showing needs.
    GQUIRoom::Ensure(GQUIRoom::cWindow);
    NotifyOpened();
    ScopeGuard closedGuard = MakeObjGuard(*this, &GQUIWindow::NotifyClosed);
    return QDialog::exec();
}

void GQUIWindow::show()
{
    NotifyOpened();
    QWidget::show();
    raise();
    activateWindow();
    setFocus();
}

void GQUIWindow::SetGeometryPersistence(bool inPersistent)
{
    fPersistent = inPersistent;
}

void GQUIWindow::SetGeometryKeySuffix(const GString& inSuffix)
{
    fKeySuffix = GQStringSupport::ToQString(inSuffix);
}

void GQUIWindow::AddSplitter(QSplitter* inSplitter)
{
    fSplitters.Append(inSplitter);
}

void GQUIWindow::RemoveSplitter(QSplitter* inSplitter)
{
    QString key = GetGeometryKey();
    if (key != QLatin1String(cGeometryPrefix)) {
        QSettings settings(fSettingsFile, QSettings::IniFormat);
        settings.setValue(key + QLatin1Char('/') + inSplitter->objectName(), inSplitter->saveState());
    }
    fSplitters.Remove(QPointer<QSplitter>(inSplitter));
}

GQUIScrollingBody* GQUIWindow::MakeScrollingBody(QWidget* inBody)
{
    fBody = new GQUIScrollingBody(inBody, this);
    return fBody;
}

QSize GQUIWindow::GetFrameExtent() const
{
    const QSize extent = frameGeometry().size() - size();
    if (extent.width() <= 0 && extent.height() <= 0 && !(windowFlags() & Qt::FramelessWindowHint))
        return QSize(GQUISupport::cFrameReserve, GQUISupport::cFrameReserve);
    return extent;
}

QSize GQUIWindow::GetFittedSize(const QRect& inAvailable) const
{
    QLayout* layout = this->layout();
    if (layout == nullptr)
        return size();
    const QSize natural = layout->totalSizeHint();
    const QSize room = inAvailable.size() - GetFrameExtent();
    if (fBody.isNull() || (natural.width() <= room.width() && natural.height() <= room.height()))
        return natural;
    // The body spans the layout's width: what lies beside it are the
    // layout's and the window's margins.
    const QMargins layoutMargins = layout->contentsMargins();
    const QMargins windowMargins = contentsMargins();
    const int beside =
        layoutMargins.left() + layoutMargins.right() + windowMargins.left() + windowMargins.right();
    const QSize bars = fBody->GetScrollBarExtents();
    const int bodyMinimum = fBody->GetBodyMinimum().width();
    bool scrollsDown = natural.height() > room.height();
    int width = 0;
    int height = 0;
    // A height that only a narrower window's lines of text (a wrapping
    // label) make too large needs the vertical bar too: a second pass.
    for (int pass = 0; pass < 2; ++pass) {
        const int down = scrollsDown ? bars.width() : 0;
        width = qMin(natural.width() + down, room.width());
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : natural.height();
        if (width - beside - down < bodyMinimum)
            height += bars.height();
        if (scrollsDown || height <= room.height())
            break;
        scrollsDown = true;
    }
    return QSize(width, qMin(height, room.height())).expandedTo(layout->totalMinimumSize());
}

void GQUIWindow::FitToScreen()
{
    if (fBody.isNull())
        return;
    const QScreen* screen = GQUISupport::GetWindowScreen(this);
    if (screen == nullptr)
        return;
    const QSize fitted = GetFittedSize(screen->availableGeometry());
    if (minimumSize() != fitted || maximumSize() != fitted)
        setFixedSize(fitted);
}

QString GQUIWindow::GetGeometryKey() const
{
    return QLatin1String(cGeometryPrefix) + fClassName + fKeySuffix;
}

void GQUIWindow::RestoreGeometry()
{
    QString key = GetGeometryKey();
    if (key == QLatin1String(cGeometryPrefix))
        return;
    QSettings settings(fSettingsFile, QSettings::IniFormat);
    if (settings.contains(key))
        restoreGeometry(settings.value(key).toByteArray());
    else
        GQUISupport::CenterOnCursorScreen(this);
    // A place stored by a larger window of the class, or on a screen that
    // has gone, may leave part of this one off the screen; on another
    // screen a scrolling body's window takes the size that one allows.
    FitToScreen();
    GQUISupport::KeepOnScreen(this);
    for (int32_t i = fSplitters.GetCount() - 1; i >= 0; --i) {
        if (QSplitter* splitter = fSplitters[i])
            splitter->restoreState(settings.value(key + QLatin1Char('/') + splitter->objectName()).toByteArray());
    }
}

void GQUIWindow::SaveGeometry()
{
    QString key = GetGeometryKey();
    if (key == QLatin1String(cGeometryPrefix))
        return;
    QSettings settings(fSettingsFile, QSettings::IniFormat);
    settings.setValue(key, saveGeometry());
    for (int32_t i = fSplitters.GetCount() - 1; i >= 0; --i) {
        if (const QSplitter* splitter = fSplitters[i])
            settings.setValue(key + QLatin1Char('/') + splitter->objectName(), splitter->saveState());
    }
}

void GQUIWindow::UpdateBoundState()
{
    if (!fBinding.IsNull())
        fBinding->SetFromWindow(isVisible());
}

void GQUIWindow::showEvent(QShowEvent* inEvent)
{
    fClassName = QString::fromLatin1(metaObject()->className());
    FitToScreen();
    if (!fBody.isNull() && !fFollowsScreen && windowHandle() != nullptr) {
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            if (isVisible())
                FitToScreen();
        });
        fFollowsScreen = true;
    }
    if (fPersistent)
        RestoreGeometry();
    QDialog::showEvent(inEvent);
    // The bound state's observers are the owner's code.
    GQUIEdgeSupport::Guard([this] { UpdateBoundState(); });
}

void GQUIWindow::hideEvent(QHideEvent* inEvent)
{
    SaveGeometry();
    QWidget::hideEvent(inEvent);
    GQUIEdgeSupport::Guard([this] { UpdateBoundState(); });
}

void GQUIWindow::resizeEvent(QResizeEvent* inEvent)
{
    QDialog::resizeEvent(inEvent);
    const QSize old = inEvent->oldSize();
    const bool grew = old.isValid() && (inEvent->size().width() > old.width() || inEvent->size().height() > old.height());
    if (grew && isVisible())
        GQUISupport::KeepOnScreen(this);
}

bool GQUIWindow::event(QEvent* inEvent)
{
    // The host's hook runs the host's code.
    GQUIEdgeSupport::Guard([this, inEvent] {
        switch (inEvent->type()) {
        case QEvent::WindowActivate: GQUILayer::NotifyWindowEvent(winId(), 0); break;
        case QEvent::FocusOut: GQUILayer::NotifyWindowEvent(winId(), 1); break;
        case QEvent::Show: GQUILayer::NotifyWindowEvent(winId(), 2); break;
        case QEvent::Hide:
            if (!isVisible())
                GQUILayer::NotifyWindowEvent(winId(), 3);
            break;
        default: break;
        }
    });
    const bool handled = QWidget::event(inEvent);
    // The layout has taken the change of its contents by now.
    if (inEvent->type() == QEvent::LayoutRequest && isVisible())
        FitToScreen();
    return handled;
}

bool GQUIWindow::nativeEvent(const QByteArray& inEventType, void* inMessage, long* outResult)
{
    if (inEventType == "windows_generic_MSG" && inMessage != nullptr) {
        const MSG* message = static_cast<const MSG*>(inMessage);
        if (message->message == WM_ACTIVATE && LOWORD(message->wParam) == WA_INACTIVE && isActiveWindow())
            QApplication::setActiveWindow(nullptr);
    }
    return QWidget::nativeEvent(inEventType, inMessage, outResult);
}

void GQUIWindow::BindVisibleState(GSimpleBoolState* inState)
{
    if (inState != nullptr)
        fBinding.Reset(new VisibleStateConnector(this, inState));
    else
        fBinding.Reset();
}

GQUIWindow::VisibleStateConnector::VisibleStateConnector(GQUIWindow* inWindow, GSimpleBoolState* inState)
    : fWindow(inWindow), fState(inState)
{
    fState->Attach(this, 0);
}

GQUIWindow::VisibleStateConnector::~VisibleStateConnector() = default;

void GQUIWindow::VisibleStateConnector::Update(GSubject*)
{
    bool wanted = fState->Get();
    if (wanted && !fWindow->isVisible())
        fWindow->show();
    else if (!wanted && fWindow->isVisible())
        fWindow->hide();
}

void GQUIWindow::VisibleStateConnector::SetFromWindow(bool inVisible)
{
    fState->Set(inVisible);
}
