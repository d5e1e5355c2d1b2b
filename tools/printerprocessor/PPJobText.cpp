/*
 * Converts a job payload into a dictionary, and a dictionary into lines of text for display.
 */
#include "tools/printerprocessor/PPJobText.h"

#include "io/GUTF8Encoding.h"

namespace PPJobText {

// The size 6 is also part of the header's declaration, so a new key changes both.
const char* const cKeys[6] = {"UserName", "JobPath", "PrinterName", "PortName", "CopyCount", "PrinterID"};

bool Read(const GBuffer& inPayload, GDict<GBuffer, GString>& outJob)
{
    const GString text(inPayload, GUTF8Encoding::GetInstance(), false);
    return outJob.ReadFromString(text);
}

GString Format(int32_t inSenderProcessID, const GDict<GBuffer, GString>& inJob)
{
    GString text("Job from process ");
    text += GString(inSenderProcessID);
    text += GString("\r\n");
    // Going by cKeys keeps the order fixed and leaves out entries under other keys.
    for (const char* key : cKeys) {
        text += GString("  ");
        text += GString(key);
        text += GString(": ");
        if (const GString* value = inJob.Find(GBuffer(key)))
            text += *value;
        text += GString("\r\n");
    }
    return text;
}

}  // namespace PPJobText
