// The job text of message 145 as the printer processor reads it: UTF-8 (each
// UTF-16 unit encoded on its own) of a "#BEGINDICT" block whose entries
// "UserName", "JobPath", "PrinterName", "PortName", "CopyCount" and
// "PrinterID" come in the dictionary's slot order, so they are read by key.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"

namespace PPJobText {

// The six keys, in the order a job is shown.
extern const char* const cKeys[6];

// Decodes the payload and reads its dictionary; false when it is none.
bool Read(const GBuffer& inPayload, GDict<GBuffer, GString>& outJob);
// "Job from process <pid>" and one line "  <key>: <value>" per key, in the
// order of cKeys (a missing key shows empty); every line ends with CR LF.
GString Format(int32_t inSenderProcessID, const GDict<GBuffer, GString>& inJob);

}  // namespace PPJobText
