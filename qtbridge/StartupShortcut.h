// Starting a program at logon: the user's Startup folder and a shell
// shortcut there that starts the program from its folder through the command
// interpreter, minimised.
#pragma once

#include <QString>

namespace Orlavex {

// The user's Startup folder; empty when the shell cannot give it.
QString getStartupFolderPath();

// Saves a shortcut at inShortcutPath that runs
//   cmd /C cd /d "<folder>" && start "" "<name>.exe"
// in the program folder. False when the interpreter, COM or the shell link
// fails, and for a folder or name that the interpreter would still read as
// commands inside quotes ('"', '%', line breaks).
bool createStartupShortcut(const QString& inProgramName, const QString& inProgramFolder,
                           const QString& inShortcutPath);

}  // namespace Orlavex
