// GQUIWindow: the base of the library's dialog windows. A QDialog with
//   - the host's main window (GQUILayer::GetDefaultParent) as default parent;
//   - fixed modality and window-flag rules: a modal window is application
//     modal without the context-help button; a modeless one becomes a tool
//     window (GQUILayer::GetModelessAsToolWindows) or loses the help button;
//   - the host's opened and closed notifications (modal or modeless hooks);
//   - its geometry and registered splitter states kept in the geometry
//     settings file under "Geometry/" + class name + key suffix; it opens
//     wholly on the screen and stays there as it grows;
//   - optionally a body that scrolls when the screen is too small for the
//     window (MakeScrollingBody);
//   - an optional binding to a bool state that shows and hides it;
//   - built and run only where the process has room for it (GQUIRoom): the
//     constructor and exec throw GMemoryException before Qt is asked for
//     anything of a window it could not make whole.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/GAutoPtr.h"
#include "core/GObserver.h"
#include "core/GString.h"
#include "core/GTable.h"

class GQUIScrollingBody;
class GSimpleBoolState;
class QSplitter;

class GQUIWindow : public QDialog {
    Q_OBJECT
public:
    GQUIWindow(const GString& inTitle, bool inModal, QWidget* inParent = nullptr);
    ~GQUIWindow() override;

    // Runs the dialog between the opened and the closed notification (the
    // closed one also when an exception leaves the modal loop).
    int exec() override;

    void SetGeometryPersistence(bool inPersistent);
    void SetGeometryKeySuffix(const GString& inSuffix);
    void AddSplitter(QSplitter* inSplitter);
    // Stores the splitter's state at once and forgets it.
    void RemoveSplitter(QSplitter* inSplitter);
    // Shows and hides the window with the state and sets the state with the
    // window's visibility; null unbinds.
    void BindVisibleState(GSimpleBoolState* inState);

    // Puts the body (the window's controls above its row of buttons) into
    // a scroll area, returned for the window's layout, where it takes the
    // whole width of the layout. The window's size then follows its
    // contents, as a layout's fixed-size constraint makes it (the layout
    // needs none), up to the available area of the screen the window is on:
    // beyond that the window takes that area and the body scrolls, what lies
    // below it (the buttons) staying in view.
    GQUIScrollingBody* MakeScrollingBody(QWidget* inBody);
    // The size a window with a scrolling body takes on a screen with the
    // available area: its layout's size where its frame fits the area; else
    // as large as its contents want (a vertical scroll bar beside the body
    // where the height is limited) up to the area less the frame, and lower
    // by a horizontal scroll bar where the body is narrower than it can be.
    // A window without one: its layout's size.
    QSize GetFittedSize(const QRect& inAvailable) const;

    // "Geometry/" + class name + key suffix.
    QString GetGeometryKey() const;
    bool IsOpened() const { return fOpened; }

    // Follows a bound state.
    class VisibleStateConnector : public GObserver {
    public:
        VisibleStateConnector(GQUIWindow* inWindow, GSimpleBoolState* inState);
        ~VisibleStateConnector() override;
        using GObserver::Update;
        void Update(GSubject* inSubject) override;
        // The state takes the window's visibility (observers are told on a change).
        void SetFromWindow(bool inVisible);

    private:
        GQUIWindow* fWindow;
        GSimpleBoolState* fState;
    };

public Q_SLOTS:
    // The opened notification once, then show, raise, activate and focus.
    void show();

protected:
    void NotifyOpened();
    void NotifyClosed();
    void SaveGeometry();
    void RestoreGeometry();

    bool event(QEvent* inEvent) override;
    void showEvent(QShowEvent* inEvent) override;
    void hideEvent(QHideEvent* inEvent) override;
    // A visible window that grows keeps its frame on the screen.
    void resizeEvent(QResizeEvent* inEvent) override;
    bool nativeEvent(const QByteArray& inEventType, void* inMessage, long* outResult) override;

private:
    void UpdateBoundState();
    // What the window's frame adds to its size (a reserve while the frame
    // is not known yet).
    QSize GetFrameExtent() const;
    // Sizes a window with a scrolling body to its contents and its screen.
    void FitToScreen();

    bool fModal;
    bool fOpened;
    GAutoPtr<VisibleStateConnector> fBinding;
    QString fSettingsFile;
    QString fClassName;
    QString fKeySuffix;
    // Splitters are often parts of a derived window, gone before this base
    // is destroyed (or never whole when a constructor failed): the ones
    // destroyed are skipped.
    GTable<QPointer<QSplitter>> fSplitters;
    bool fPersistent;
    QPointer<GQUIScrollingBody> fBody;
    bool fFollowsScreen;  // refits when it moves to another screen
};
