// Shared pieces of the user-interface tests: a fixture that runs the layer
// with preferences in memory and a private geometry file, recording host
// hooks, driving of modal windows from the event loop (and throwing out of
// it), typing into spin boxes and through windows, the items a combo box shows, and pictures of
// dialogs saved in the programs' picture folder.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "core/GUserMessage.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/TestPictures.h"
#include "ui/GQUILayer.h"

namespace UiTest {

// The hook calls seen, in order: "modal-opened", "modal-closed", ... with the window id.
struct HookCall {
    std::string Kind;
    WId Window;
    int Code;
};
std::vector<HookCall>& HookCalls();
void InstallRecordingHooks();
int CountHooks(const std::string& inKind);

// Acting on the next modal window from its event loop.
using GTestSupport::WhenModal;
using GTestSupport::WhenModalOfClass;

// For a child process (Qt does not promise to survive an exception through
// its event loop): starts the layer with recording hooks and a geometry file
// of the child's own, then runs inOpen, which opens a modal window of the
// class, and throws out of the window's modal loop when the window hides.
// The child's exit code: 0 when the exception came through inOpen and the
// host heard of the window opening and closing once each, and the window
// with all its widgets is gone (a window left behind keeps its background
// work running, e.g. a file dialog's folder reader, which then races the
// process's exit); 2 when nothing was thrown; 3 or 4 when the opened or the
// closed calls were not one; 5 when widgets of the window were left behind.
int ThrowOutOfModalLoop(const char* inClassName, const std::function<void()>& inOpen);

// Replaces the spin box's text as a user does: selects it all, deletes it,
// types the text and presses Return.
void TypeIntoSpinBox(QAbstractSpinBox* inBox, const QString& inText);
// Replaces the text of the window's focus field as a user does, with keys
// through the window: Ctrl+A, the text, then the finishing key (Return
// commits, Tab leaves the field).
void ReplaceThroughWindow(QWindow* inWindow, const QString& inText, Qt::Key inFinish = Qt::Key_Return);

// The combo box's item texts in order, a separator as "--".
QStringList ComboItems(const QComboBox& inCombo);

// Pictures of widgets, saved under <build folder>/test-pictures/<program>/.
using GTestSupport::SavePicture;
// Saves a picture of the window's screen with the window drawn where it
// lies, outlined and captioned with its place (the window's own picture
// cannot show where it was placed).
void SaveScreenPicture(QWidget* inWindow, const QString& inName);

// The layer running with an in-memory preference module under -3 and a
// geometry file in a fresh temporary folder; hooks recorded.
// A user-message service that records the errors it is asked to show, as
// "title|text"; a test clears the record before it acts.
class RecordingMessages : public GUserMessage {
public:
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> sErrors;
        return sErrors;
    }
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        Errors().push_back(GQStringSupport::ToQString(inTitle).toStdString() + "|" +
                           GQStringSupport::ToQString(inMessage).toStdString());
    }
};

class LayerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString GeometryFile() const;

    QString fFolder;
};

// The layer test with an artwork folder (special folder 54) of its own in
// the test's temporary folder.
class ArtworkTest : public LayerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A picture of the size in one colour with a darker frame, saved in the
    // artwork folder.
    void MakePicture(const QString& inName, const QSize& inSize, const QColor& inColor);

    QString fArtwork;
};

}  // namespace UiTest
