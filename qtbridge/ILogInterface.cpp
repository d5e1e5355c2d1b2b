#include "qtbridge/ILogInterface.h"

#include <set>

namespace Orlavex {

namespace {

// Both live from load to exit; never destroyed, so that instances destroyed
// during static destruction still find their registry.
std::set<ILogInterface*>& Registry()
{
    static std::set<ILogInterface*>* registry = new std::set<ILogInterface*>;
    return *registry;
}

ILogInterface*& GlobalLogger()
{
    static ILogInterface* logger = nullptr;
    return logger;
}

}  // namespace

ILogInterface::ILogInterface(bool inRegisterInstance) : registered(inRegisterInstance)
{
    if (registered)
        Registry().insert(this);
}

ILogInterface::ILogInterface(const ILogInterface& inOther) : registered(inOther.registered) {}

ILogInterface& ILogInterface::operator=(const ILogInterface& inOther)
{
    registered = inOther.registered;
    return *this;
}

// Erases whatever the flag says: an assignment may have cleared the flag of
// an instance that is still registered.
ILogInterface::~ILogInterface()
{
    Registry().erase(this);
}

void ILogInterface::Log(Severity inSeverity, const QString& inMessage, const QString& inContext)
{
    if (ILogInterface* global = GlobalLogger())
        global->LogMessage(inSeverity, inMessage, inContext);
    // A snapshot: a listener may register or unregister others while it runs;
    // one destroyed by an earlier listener of this line is passed over.
    const std::set<ILogInterface*> snapshot = Registry();
    for (ILogInterface* listener : snapshot)
        if (Registry().count(listener) != 0)
            listener->LogMessage(inSeverity, inMessage, inContext);
}

void ILogInterface::Log(const QString& inMessage, const QString& inContext)
{
    Log(Normal, inMessage, inContext);
}

ILogInterface* ILogInterface::GetGlobalLogger()
{
    return GlobalLogger();
}

void ILogInterface::InitializeGlobalLogger(ILogInterface* inLogger)
{
    ILogInterface* previous = GlobalLogger();
    GlobalLogger() = inLogger;
    if (previous != inLogger)
        delete previous;
}

void ILogInterface::FinalizeGlobalLogger()
{
    InitializeGlobalLogger(nullptr);
}

}  // namespace Orlavex

void log_assert(const QString& inMessage, const QString& inContext)
{
    Orlavex::ILogInterface::Log(Orlavex::ILogInterface::Assert, inMessage, inContext);
}

void log_debug(const QString& inMessage, const QString& inContext)
{
    Orlavex::ILogInterface::Log(Orlavex::ILogInterface::Debug, inMessage, inContext);
}

void log_error(const QString& inMessage, const QString& inContext)
{
    Orlavex::ILogInterface::Log(Orlavex::ILogInterface::Error, inMessage, inContext);
}
