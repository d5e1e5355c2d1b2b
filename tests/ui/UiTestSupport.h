// Shared pieces of the user-interface tests: a fixture that runs the layer
// with preferences in memory and a private geometry file, recording host
// hooks, driving of modal windows from the event loop, and pictures of
// dialogs saved in the programs' picture folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "io/GPrefMemoryModule.h"
#include "tests/support/TestPictures.h"
#include "io/GPreferences.h"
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

// Acts on the next modal window once it is up (polled from the event loop,
// for at most about five seconds; a missing window fails the test and
// leaves the action undone).
void WhenModal(std::function<void(QWidget*)> inAction);
// Acts on the next modal window whose class inherits the name.
void WhenModalOfClass(const char* inClassName, std::function<void(QWidget*)> inAction);

// Pictures of widgets, saved under <build folder>/test-pictures/<program>/.
using GTestSupport::SavePicture;
// Saves a picture of the window's screen with the window drawn where it
// lies, outlined and captioned with its place (the window's own picture
// cannot show where it was placed).
void SaveScreenPicture(QWidget* inWindow, const QString& inName);

// The layer running with an in-memory preference module under -3 and a
// geometry file in a fresh temporary folder; hooks recorded.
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
