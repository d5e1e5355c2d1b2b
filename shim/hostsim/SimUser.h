// SimUser: the user in front of the simulated host. While a modal window of
// the plug-in runs its event loop, a timer of the simulator looks at the
// window that holds the user's attention (the active modal widget) and acts
// on it as a user would:
// - the steps given for the next dialog run on it from a zero-time timer,
//   with real input (QTest clicks and keys) on widgets found by their object
//   names;
// - every message box is read (title, text), pictured when a path is given,
//   and answered with its OK (escape) button, so an error box never blocks.
// Nothing waits for ever: a dialog still up a while after its steps, or one
// that came with no steps for it, is cancelled with Escape and reported as a
// problem.
#pragma once

#include <QDialogButtonBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

struct SimMessageBox {
    std::string Title;
    std::string Text;
    std::string Picture;  // the picture's path, empty when none was saved
    bool Error = false;   // shown with the error icon: what the user asked for failed
};

class SimUser : public QObject {
public:
    typedef std::function<void(QWidget* inDialog)> Steps;

    // Watches from now on; the timer runs in whatever event loop is running.
    explicit SimUser(int inPatienceMilliseconds = 20000);
    ~SimUser() override;

    // The steps for the next modal dialog that is not a message box.
    void WhenDialog(Steps inSteps);
    // Message boxes are pictured as "<start>-<n>.png", n counting the boxes
    // seen from 1; an empty start pictures none.
    void SetMessageBoxPictures(const QString& inPathStart) { fPicturePathStart = inPathStart; }

    const std::vector<SimMessageBox>& GetMessageBoxes() const { return fMessageBoxes; }
    // Dialogs cancelled because nobody acted on them, steps left unused.
    std::vector<std::string> GetProblems() const;
    int GetDialogsSeen() const { return fDialogsSeen; }

    // ---- What a user does on a dialog ----------------------------------------------
    // The child of that object name (a problem is no widget: null).
    static QWidget* Find(QWidget* inDialog, const char* inName);
    // A click in the middle of the named widget.
    static bool Click(QWidget* inDialog, const char* inName);
    // A click on a standard button of the dialog's button box.
    static bool ClickButton(QWidget* inDialog, QDialogButtonBox::StandardButton inButton);
    // Focus on the named field (a line edit or a spin box), the old text
    // selected and replaced by the text typed key by key (a validator
    // refuses what it refuses).
    static bool Type(QWidget* inDialog, const char* inName, const QString& inText);
    // The named list opened with the keyboard and the item of that text
    // chosen with the arrow keys; false when no item has the text.
    static bool Choose(QWidget* inDialog, const char* inName, const QString& inText);
    // Alt held down and let go, as the keyboard sends them to the widget
    // with the focus (the dialog when none has it); clicks while it is held
    // carry it.
    static void PressAlt(QWidget* inDialog);
    static void ReleaseAlt(QWidget* inDialog);
    // The widget as shown, as a PNG file; false when it cannot be written.
    static bool SavePicture(QWidget* inWidget, const QString& inPath);

private:
    void Look();
    void Answer(QWidget* inBox);

    QTimer fTimer;
    int fPatience;
    std::deque<Steps> fSteps;
    QPointer<QWidget> fDialog;  // the dialog acted on last
    qint64 fDialogSince = 0;
    bool fActing = false;
    int fDialogsSeen = 0;
    QString fPicturePathStart;
    std::vector<SimMessageBox> fMessageBoxes;
    std::vector<std::string> fProblems;
};
