#include "ui/GQUIWinWidget.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QWindow>
#include <QWizardPage>

#include <windows.h>

#include <new>

#include "core/GException.h"
#include "platform/win32/PWin32SystemException.h"
#include "ui/GQUIEdgeSupport.h"

namespace {

// Makes a window call whose answer does not say whether it succeeded (a
// former state, a former parent): the last error does. A call that found no
// memory left the window as it was and raises the framework's out-of-memory
// failure; the window calls' other failures (a handle the table does not
// know) are taken as before.
template <class Call>
void CallWindowFunction(Call&& inCall)
{
    SetLastError(ERROR_SUCCESS);
    inCall();
    PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
}

}  // namespace

GQUIWinWidget::GQUIWinWidget(HWND inNativeParent, QObject* inObjectParent, Qt::WindowFlags inFlags)
    : QWidget(nullptr, inFlags), fNativeParent(inNativeParent)
{
    if (inObjectParent != nullptr)
        QObject::setParent(inObjectParent);
    if (fNativeParent != nullptr)
        EmbedInNativeParent();
}

GQUIWinWidget::~GQUIWinWidget()
{
    // Children still up when the widget goes must not leave the host
    // disabled. A destructor cannot pass a failure on.
    if (fParentDisabled) {
        try {
            EnableNativeParent(true);
        } catch (...) {
        }
    }
}

void GQUIWinWidget::EmbedInNativeParent()
{
    if (fNativeParent == nullptr)
        return;
    HWND own = reinterpret_cast<HWND>(winId());
    CallWindowFunction([own] { SetWindowLongW(own, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN); });
    QWindow* window = windowHandle();
    if (window != nullptr) {
        window->setProperty("_q_embedded_native_parent_handle",
                            QVariant(qulonglong(reinterpret_cast<uintptr_t>(fNativeParent))));
        // The platform's handle of the window is its window id.
        CallWindowFunction([this, own] { SetParent(own, fNativeParent); });
        window->setFlags(Qt::FramelessWindowHint);
    }
    QEvent embedding(QEvent::EmbeddingControl);
    QCoreApplication::sendEvent(this, &embedding);
}

void GQUIWinWidget::center()
{
    for (QObject* child : children()) {
        QWidget* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) {
            qWarning("GQUIWinWidget::center: Call this function only for GQUIWinWidgets with toplevel children");
            break;
        }
    }
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(fNativeParent, &rect);
    setGeometry(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2, 0, 0);
}

void GQUIWinWidget::EnableNativeParent(bool inEnable)
{
    if (fNativeParent != nullptr) {
        // A call that found no memory leaves the flag as it was too.
        CallWindowFunction([this, inEnable] { EnableWindow(fNativeParent, inEnable ? TRUE : FALSE); });
    }
    fParentDisabled = !inEnable;
}

void GQUIWinWidget::FollowModalChildren()
{
    const bool disable = !fShownModalChildren.isEmpty();
    if (disable == fParentDisabled)
        return;
    // A call that found no memory is made once more at once. Its failure is
    // nothing the owner's work did (an export that goes on from its dialog,
    // or whose job went as its dialog closed): what is told, when the native
    // parent still does not follow, is that.
    if (!TryEnableNativeParent(!disable) && !TryEnableNativeParent(!disable))
        TellParentDoesNotFollow(disable);
}

bool GQUIWinWidget::TryEnableNativeParent(bool inEnable)
{
    try {
        EnableNativeParent(inEnable);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void GQUIWinWidget::TellParentDoesNotFollow(bool inDisable) noexcept
{
    // Told once while it is told: the box's own showing and closing try
    // again, and a failure then is left to the next change of the modal
    // children.
    if (fTellingParentState)
        return;
    fTellingParentState = true;
    try {
        throw GSimpleException(inDisable ? cParentStaysEnabledText : cParentStaysDisabledText);
    } catch (...) {
        GQUIEdgeSupport::TellCurrentException();
    }
    fTellingParentState = false;
}

void GQUIWinWidget::FollowModalChildrenOnceMore()
{
    try {
        FollowModalChildren();
    } catch (...) {
        // Left for the next change of the modal children, or the widget's end.
    }
}

void GQUIWinWidget::ModalChildShown(QWidget* inChild)
{
    fShownModalChildren.insert(inChild);
    FollowModalChildren();
}

void GQUIWinWidget::ModalChildGone(const QObject* inChild)
{
    fShownModalChildren.remove(inChild);
    FollowModalChildren();
}

void GQUIWinWidget::childEvent(QChildEvent* inEvent)
{
    QObject* child = inEvent->child();
    if (child->isWidgetType()) {
        if (inEvent->added())
            child->installEventFilter(this);
        else if (inEvent->removed()) {
            child->removeEventFilter(this);
            // A child removed by its destructor is only a QObject by now.
            if (fShownModalChildren.contains(child) &&
                !GQUIEdgeSupport::Guard([this, child] { ModalChildGone(child); }))
                FollowModalChildrenOnceMore();
        }
    }
    QObject::childEvent(inEvent);
}

bool GQUIWinWidget::eventFilter(QObject* inObject, QEvent* inEvent)
{
    // A failure while following a child is told here, and once the user has
    // read it the native parent's change is made once more: the host's
    // window is not left disabled after its dialog, nor the dialog's loop
    // cut short. (A change that finds no memory is told where it is made,
    // FollowModalChildren.)
    if (inObject->isWidgetType() && inObject->parent() == this &&
        !GQUIEdgeSupport::Guard([this, inObject, inEvent] { FollowChild(static_cast<QWidget*>(inObject), inEvent); }))
        FollowModalChildrenOnceMore();
    return QObject::eventFilter(inObject, inEvent);
}

void GQUIWinWidget::FollowChild(QWidget* inChild, QEvent* inEvent)
{
    bool wizardPage = qobject_cast<QWizardPage*>(inChild) != nullptr;
    switch (inEvent->type()) {
    case QEvent::Show:
        if (inChild->isWindow() && !wizardPage) {
            hide();
            if (inChild->isModal())
                ModalChildShown(inChild);
        }
        break;
    case QEvent::Hide:
        if (!wizardPage) {
            if (fDeletesWithChild && inChild->testAttribute(Qt::WA_DeleteOnClose) && inChild->isWindow())
                deleteLater();
            if (fShownModalChildren.contains(inChild))
                ModalChildGone(inChild);
        }
        break;
    case QEvent::Close:
        if (fNativeParent != nullptr)
            SetActiveWindow(fNativeParent);
        if (fDeletesWithChild && inChild->testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        break;
    case QEvent::WindowDeactivate:
        if (inChild->isModal() && inChild->isHidden() && fNativeParent != nullptr)
            BringWindowToTop(fNativeParent);
        break;
    default:
        break;
    }
}

bool GQUIWinWidget::nativeEvent(const QByteArray& inEventType, void* inMessage, long* outResult)
{
    if (inEventType == "windows_generic_MSG" && inMessage != nullptr) {
        const MSG* message = static_cast<const MSG*>(inMessage);
        if (message->message == WM_SETFOCUS) {
            Qt::FocusReason reason = GetKeyState(VK_SHIFT) < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason;
            QFocusEvent focusIn(QEvent::FocusIn, reason);
            QCoreApplication::sendEvent(this, &focusIn);
        }
    }
    return false;
}

void GQUIWinWidget::focusInEvent(QFocusEvent* inEvent)
{
    Qt::FocusReason reason = inEvent->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    QWidget* candidate = this;
    do {
        candidate = candidate->nextInFocusChain();
        if (candidate != this && (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && candidate->isEnabled()) {
            candidate->setFocus(reason);
            candidate->setAttribute(Qt::WA_KeyboardFocusChange);
            candidate->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            if (reason == Qt::BacktabFocusReason)
                QWidget::focusNextPrevChild(false);  // from the first child round to the last
            return;
        }
    } while (candidate != this);
}

bool GQUIWinWidget::focusNextPrevChild(bool inNext)
{
    QWidget* current = focusWidget();
    if (current == nullptr)
        current = QApplication::focusWidget();
    if (current == nullptr)
        return QWidget::focusNextPrevChild(inNext);
    auto acceptsTab = [](QWidget* inWidget) {
        return (inWidget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && inWidget->isEnabled() &&
               inWidget->isVisibleTo(inWidget->window());
    };
    if (inNext) {
        for (QWidget* next = current->nextInFocusChain(); next != current; next = next->nextInFocusChain()) {
            if (next->isWindow())
                break;
            if (acceptsTab(next))
                return QWidget::focusNextPrevChild(true);
        }
        if (fNativeParent != nullptr)
            SetFocus(fNativeParent);
        return true;
    }
    if (current->isWindow()) {
        if (fNativeParent != nullptr)
            SetFocus(fNativeParent);
        return true;
    }
    for (QWidget* previous = current->previousInFocusChain(); previous != current;
         previous = previous->previousInFocusChain()) {
        if (previous->isWindow())
            break;
        if (acceptsTab(previous))
            return QWidget::focusNextPrevChild(false);
    }
    if (fNativeParent != nullptr)
        SetFocus(fNativeParent);
    return true;
}

GQUIWidgetWrapper::GQUIWidgetWrapper(HWND inNativeParent, QObject* inObjectParent, Qt::WindowFlags inFlags)
    : GQUIWinWidget(inNativeParent, inObjectParent, inFlags)
{
    // The layer owns the wrapper and deletes it itself (and hands it out as
    // the default parent meanwhile): it never deletes itself.
    fDeletesWithChild = false;
}

GQUIWidgetWrapper::~GQUIWidgetWrapper() = default;
