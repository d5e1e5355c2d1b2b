// GQUIWinWidget: an invisible Qt widget embedded as a child window of a
// native window of a non-Qt host, so that top-level Qt windows can be its
// children. While a modal child window is up the native window is disabled;
// Tab and Shift+Tab move the keyboard focus between the Qt children and the
// native window. A change of the native window that finds no memory, as a
// modal child comes or goes, is made once more at once, and only a native
// window that still does not follow is told, in a text of its own; the next
// change of the modal children or the widget's end tries again. Any other
// failure of a change is told to the user (GQUIEdgeSupport) and the change
// made once more after.
//
// GQUIWidgetWrapper is the same widget as the layer builds it around the
// host's main window (GQUILayer::SetHostWindowProvider); the layer owns it,
// so it never deletes itself.
#pragma once

#include <QSet>
#include <QWidget>

struct HWND__;
typedef HWND__* HWND;

class GQUIWinWidget : public QWidget {
    Q_OBJECT
public:
    // The texts told when the native parent stays disabled after its last
    // modal child has gone, or enabled while a modal child is up (the
    // library's English table).
    enum { cParentStaysDisabledText = 11010150, cParentStaysEnabledText = 11010151 };

    // The widget has no widget parent; inObjectParent only owns it. With a
    // native parent the widget is embedded at once (EmbedInNativeParent).
    GQUIWinWidget(HWND inNativeParent, QObject* inObjectParent = nullptr, Qt::WindowFlags inFlags = Qt::WindowFlags());
    ~GQUIWinWidget() override;

    // Makes the widget's own window a frameless child window of the native
    // parent; the framework's out-of-memory failure when a window call of it
    // finds no memory.
    void EmbedInNativeParent();
    // Places the widget at the centre of the native parent's window rectangle.
    void center();
    HWND GetNativeParent() const { return fNativeParent; }
    // True while a modal child window has the native parent disabled.
    bool IsParentDisabled() const { return fParentDisabled; }

protected:
    bool eventFilter(QObject* inObject, QEvent* inEvent) override;
    void childEvent(QChildEvent* inEvent) override;
    void focusInEvent(QFocusEvent* inEvent) override;
    bool nativeEvent(const QByteArray& inEventType, void* inMessage, long* outResult) override;
    bool focusNextPrevChild(bool inNext) override;

    // Whether the widget deletes itself later when a delete-on-close child
    // window hides or closes (true for a widget nobody else owns).
    bool fDeletesWithChild = true;

private:
    // What a child's event means for the widget and the native parent.
    void FollowChild(QWidget* inChild, QEvent* inEvent);
    void ModalChildShown(QWidget* inChild);
    void ModalChildGone(const QObject* inChild);
    // Disables the native parent while a modal child is up, enables it once
    // the last one has gone. A call that finds no memory is made once more,
    // and when the native parent still does not follow the user is told so
    // (not the call's out-of-memory failure, which an owner would take for a
    // failure of its own work: its dialog's export goes on, or its job went
    // as the dialog closed), and the next change of the modal children or
    // the widget's end tries again.
    void FollowModalChildren();
    // Enables or disables the native parent; false when the call found no
    // memory (the state and the flag stay as they were).
    bool TryEnableNativeParent(bool inEnable);
    // Tells the user that the native parent stays enabled (inDisable) or
    // disabled, once while the telling's box is up. Never throws.
    void TellParentDoesNotFollow(bool inDisable) noexcept;
    // The same, its failure dropped.
    void FollowModalChildrenOnceMore();
    void EnableNativeParent(bool inEnable);

    HWND fNativeParent;
    bool fParentDisabled = false;
    bool fTellingParentState = false;
    // The modal child windows shown at the moment: the native parent stays
    // disabled until the last of them hides. Held as objects: a child that
    // leaves while it is destroyed is no widget any more.
    QSet<const QObject*> fShownModalChildren;
};

class GQUIWidgetWrapper : public GQUIWinWidget {
    Q_OBJECT
public:
    explicit GQUIWidgetWrapper(HWND inNativeParent, QObject* inObjectParent = nullptr,
                               Qt::WindowFlags inFlags = Qt::WindowFlags());
    ~GQUIWidgetWrapper() override;
};
