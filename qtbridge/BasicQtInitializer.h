// Start and end of a module built on the Qt utility library: the file-handler
// instance, the module's global logger and the Mac file-type correspondence
// table.
#pragma once

#include <QString>

namespace Orlavex {

class ILogInterface;

class BasicQtInitializer {
public:
    // Makes sure the file handler exists, installs inLogger as the global
    // logger (it passes into the logging system's ownership) and loads the
    // table. inLogger must not be null. When a global logger is installed
    // already, inLogger is told so and stays the caller's; notices and the
    // error of a missing table go to inLogger directly.
    static void Initialize(const QString& inTablePath, ILogInterface* inLogger);
    // Releases the table and deletes the global logger; the file handler stays.
    static void Finalize();
};

}  // namespace Orlavex
