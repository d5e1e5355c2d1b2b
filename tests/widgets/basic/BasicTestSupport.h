// Pieces shared by the widget tests: pictures in the picture folder
// and acting on the next modal window from the event loop.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "tests/support/TestPictures.h"

namespace BasicTest {

// Pictures of widgets, saved under <build folder>/test-pictures/<program>/.
using GTestSupport::SavePicture;
// Polls the event loop (at most about five seconds) for an active modal
// window, then acts on it.
void WhenModal(std::function<void(QWidget*)> inAction);

}  // namespace BasicTest
