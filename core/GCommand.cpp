#include "core/GCommand.h"

GCommand::GCommand() = default;

GCommand::GCommand(const GCommand&) {}

GCommand::~GCommand() = default;

GInvoker::GInvoker(GCommand* inCommand) : fCommand(inCommand) {}

GInvoker::GInvoker() : fCommand(nullptr) {}

void GInvoker::SetCommand(GCommand* inCommand)
{
    fCommand = inCommand;
}

void GInvoker::Invoke()
{
    if (fCommand != nullptr)
        fCommand->Execute();
}
