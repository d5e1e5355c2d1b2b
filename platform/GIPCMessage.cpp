#include "platform/GIPCMessage.h"

GIPCMessage::GIPCMessage() : fSenderProcessID(0), fMessageID(0)
{
}

GIPCMessage::~GIPCMessage() = default;
