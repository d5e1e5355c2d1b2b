#include "ui/GQUIWinWidget.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QWindow>
#include <QWizardPage>

#include <windows.h>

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
    // Children still up when the widget goes must not leave the host disabled.
    if (fParentDisabled)
        EnableNativeParent(true);
}

void GQUIWinWidget::EmbedInNativeParent()
{
    if (fNativeParent == nullptr)
        return;
    HWND own = reinterpret_cast<HWND>(winId());
    SetWindowLongW(own, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    QWindow* window = windowHandle();
    if (window != nullptr) {
        window->setProperty("_q_embedded_native_parent_handle",
                            QVariant(qulonglong(reinterpret_cast<uintptr_t>(fNativeParent))));
        // The platform's handle of the window is its window id.
        SetParent(own, fNativeParent);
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
    if (fNativeParent != nullptr)
        EnableWindow(fNativeParent, inEnable ? TRUE : FALSE);
    fParentDisabled = !inEnable;
}

void GQUIWinWidget::ModalChildShown(QWidget* inChild)
{
    fShownModalChildren.insert(inChild);
    if (!fParentDisabled)
        EnableNativeParent(false);
}

void GQUIWinWidget::ModalChildGone(const QObject* inChild)
{
    fShownModalChildren.remove(inChild);
    if (fParentDisabled && fShownModalChildren.isEmpty())
        EnableNativeParent(true);
}

void GQUIWinWidget::childEvent(QChildEvent* inEvent)
{
    QObject* child = inEvent->child();
    if (child->isWidgetType()) {
        if (inEvent->added())
            child->installEventFilter(this);
        else if (inEvent->removed()) {
            // A child removed by its destructor is only a QObject by now.
            if (fShownModalChildren.contains(child))
                ModalChildGone(child);
            child->removeEventFilter(this);
        }
    }
    QObject::childEvent(inEvent);
}

bool GQUIWinWidget::eventFilter(QObject* inObject, QEvent* inEvent)
{
    if (inObject->isWidgetType() && inObject->parent() == this) {
        QWidget* child = static_cast<QWidget*>(inObject);
        bool wizardPage = qobject_cast<QWizardPage*>(child) != nullptr;
        switch (inEvent->type()) {
        case QEvent::Show:
            if (child->isWindow() && !wizardPage) {
                hide();
                if (child->isModal())
                    ModalChildShown(child);
            }
            break;
        case QEvent::Hide:
            if (!wizardPage) {
                if (fShownModalChildren.contains(child))
                    ModalChildGone(child);
                if (fDeletesWithChild && child->testAttribute(Qt::WA_DeleteOnClose) && child->isWindow())
                    deleteLater();
            }
            break;
        case QEvent::Close:
            if (fNativeParent != nullptr)
                SetActiveWindow(fNativeParent);
            if (fDeletesWithChild && child->testAttribute(Qt::WA_DeleteOnClose))
                deleteLater();
            break;
        case QEvent::WindowDeactivate:
            if (child->isModal() && child->isHidden() && fNativeParent != nullptr)
                BringWindowToTop(fNativeParent);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(inObject, inEvent);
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
