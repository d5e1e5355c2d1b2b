// The Qt utility library's log sink: one process-wide global logger (owned
// here) and a registry of listening instances (not owned). Failures and
// notices of the library are sent as a message and a context that names where
// they happened ("Orlavex::ZipArchive::OpenArchive").
//
// Neither the global-logger slot nor the registry is locked: install loggers
// and construct or destroy registered instances while no other thread logs.
#pragma once

#include <QString>

namespace Orlavex {

class ILogInterface {
public:
    enum Severity { Assert = -2, Debug = -1, Normal = 1, Warning = 2, Error = 3 };

    // With inRegisterInstance the instance listens to every line from now on.
    explicit ILogInterface(bool inRegisterInstance = true);
    // A copy takes only the flag and is never registered.
    ILogInterface(const ILogInterface& inOther);
    ILogInterface& operator=(const ILogInterface& inOther);
    virtual ~ILogInterface();

    virtual void LogMessage(Severity inSeverity, const QString& inMessage, const QString& inContext) = 0;

    // Delivers one line to the global logger, then to every registered instance.
    static void Log(Severity inSeverity, const QString& inMessage, const QString& inContext);
    static void Log(const QString& inMessage, const QString& inContext);

    static ILogInterface* GetGlobalLogger();
    // Deletes the current global logger and installs inLogger (taking it over).
    static void InitializeGlobalLogger(ILogInterface* inLogger);
    static void FinalizeGlobalLogger();

protected:
    bool registered;
};

}  // namespace Orlavex

void log_assert(const QString& inMessage, const QString& inContext);
void log_debug(const QString& inMessage, const QString& inContext);
void log_error(const QString& inMessage, const QString& inContext);
