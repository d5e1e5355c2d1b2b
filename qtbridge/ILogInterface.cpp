// The global logger and the listener registry. Neither is locked: installing
// loggers and registering listeners must not overlap with logging.
#include "qtbridge/ILogInterface.h"

#include <QSet>

namespace Orlavex {

namespace LogInterfaceLocal {

ILogInterface*& GlobalLogger()
{
    static ILogInterface* sLogger = nullptr;
    return sLogger;
}

QSet<ILogInterface*>& Registry()
{
    static QSet<ILogInterface*> sRegistry;
    return sRegistry;
}

}  // namespace LogInterfaceLocal

ILogInterface::ILogInterface(bool inRegisterInstance) : registered(inRegisterInstance)
{
    if (registered)
        LogInterfaceLocal::Registry().insert(this);
}

ILogInterface::ILogInterface(const ILogInterface& inOther) : registered(inOther.registered)
{
}

ILogInterface& ILogInterface::operator=(const ILogInterface& inOther)
{
    registered = inOther.registered;
    return *this;
}

ILogInterface::~ILogInterface()
{
    QSet<ILogInterface*>& registry = LogInterfaceLocal::Registry();
    if (registered && !registry.isEmpty())
        registry.remove(this);
}

void ILogInterface::Log(Severity inSeverity, const QString& inMessage, const QString& inContext)
{
    if (ILogInterface* logger = LogInterfaceLocal::GlobalLogger())
        logger->LogMessage(inSeverity, inMessage, inContext);
    const QSet<ILogInterface*> snapshot = LogInterfaceLocal::Registry();
    for (ILogInterface* listener : snapshot)
        listener->LogMessage(inSeverity, inMessage, inContext);
}

void ILogInterface::Log(const QString& inMessage, const QString& inContext)
{
    Log(Normal, inMessage, inContext);
}

ILogInterface* ILogInterface::GetGlobalLogger()
{
    return LogInterfaceLocal::GlobalLogger();
}

void ILogInterface::InitializeGlobalLogger(ILogInterface* inLogger)
{
    ILogInterface*& logger = LogInterfaceLocal::GlobalLogger();
    ILogInterface* previous = logger;
    logger = inLogger;
    if (previous != inLogger)
        delete previous;
}

void ILogInterface::FinalizeGlobalLogger()
{
    InitializeGlobalLogger(nullptr);
}

void log_assert(const QString& inMessage, const QString& inContext)
{
    ILogInterface::Log(ILogInterface::Assert, inMessage, inContext);
}

void log_debug(const QString& inMessage, const QString& inContext)
{
    ILogInterface::Log(ILogInterface::Debug, inMessage, inContext);
}

void log_error(const QString& inMessage, const QString& inContext)
{
    ILogInterface::Log(ILogInterface::Error, inMessage, inContext);
}

}  // namespace Orlavex
