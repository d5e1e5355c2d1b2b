/*
 * Sets up the file handler, the global logger and the file-type table in that order, and takes the
 * last two down in reverse. A logger or table that is already installed is kept, and the remaining
 * steps still run.
 */
#include "qtbridge/BasicQtInitializer.h"

#include <QFileInfo>

#include "qtbridge/FileHandler.h"
#include "qtbridge/ILogInterface.h"
#include "qtbridge/MacFileTypes.h"

namespace Orlavex {

void BasicQtInitializer::Initialize(const QString& inTablePath, ILogInterface* inLogger)
{
    FileHandler::GetInstance();

    if (ILogInterface::GetGlobalLogger() != nullptr)
        inLogger->LogMessage(ILogInterface::Warning, QStringLiteral("BasicQt global logger is already initialized"),
                             QString());
    else
        ILogInterface::InitializeGlobalLogger(inLogger);

    // An empty path ends in the error branch just like a missing file; the file handler and the
    // logger stay set up.
    if (PcExchange::instance() != nullptr)
        inLogger->LogMessage(ILogInterface::Warning,
                             QStringLiteral("Mac file type correspondence table is already initialized"), QString());
    else if (!inTablePath.isEmpty() && QFileInfo::exists(inTablePath))
        PcExchange::createPcExchange(inTablePath);
    else
        inLogger->LogMessage(
            ILogInterface::Error,
            QStringLiteral("Cannot initialize Mac file type correspondence table: invalid file path '%1'").arg(inTablePath),
            inTablePath);
}

void BasicQtInitializer::Finalize()
{
    PcExchange::release();
    ILogInterface::FinalizeGlobalLogger();
}

}  // namespace Orlavex
