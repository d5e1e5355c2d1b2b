// The Qt utility library's log sink: a message and a context text per line,
// delivered to one owned global logger and to every registered listener.
// The library reports failures and notices this way instead of throwing.
#pragma once

#include <QString>

namespace Orlavex {

class ILogInterface {
public:
    enum Severity {
        Assert = -2,   // failures of the zip, AppleDouble, file-type and file code
        Debug = -1,    // informational traces
        Normal = 1,
        Warning = 2,
        Error = 3
    };

    // Registers the instance as a listener when inRegisterInstance is true.
    explicit ILogInterface(bool inRegisterInstance = true);
    // A copy takes only the flag and is never registered.
    ILogInterface(const ILogInterface& inOther);
    ILogInterface& operator=(const ILogInterface& inOther);
    virtual ~ILogInterface();

    virtual void LogMessage(Severity inSeverity, const QString& inMessage, const QString& inContext) = 0;

    // Delivers one line to the global logger, then to a snapshot of the
    // listeners. The two-argument form uses Normal.
    static void Log(Severity inSeverity, const QString& inMessage, const QString& inContext);
    static void Log(const QString& inMessage, const QString& inContext);

    static ILogInterface* GetGlobalLogger();
    // Deletes the current global logger and installs inLogger (null allowed),
    // which passes into the library's ownership.
    static void InitializeGlobalLogger(ILogInterface* inLogger);
    static void FinalizeGlobalLogger();

protected:
    bool registered;
};

void log_assert(const QString& inMessage, const QString& inContext);
void log_debug(const QString& inMessage, const QString& inContext);
void log_error(const QString& inMessage, const QString& inContext);

}  // namespace Orlavex
