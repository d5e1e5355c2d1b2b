// Pieces shared by the basic widget tests: pictures under the build folder
// and acting on the next modal window from the event loop.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace BasicTest {

// Saves <build folder>/widgets-pictures/<name>.png.
void SavePicture(QWidget* inWidget, const QString& inName);
// Polls the event loop (at most about five seconds) for an active modal
// window, then acts on it.
void WhenModal(std::function<void(QWidget*)> inAction);

}  // namespace BasicTest
