/*
 * Finds the user's running printer-processor processes by executable name, leaving out the calling
 * one.
 */
#include "plugin/printerlink/GPPProcesses.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GProcessInfo.h"

const char* const GPPProcesses::cPrinterProcessorName = "VevozidUzerivedaDav.exe";

void GPPProcesses::GetPrinterProcessorIDs(GTable<int32_t>& outIDs)
{
    outIDs.RemoveAll();
    GProcessInfo* info = GProcessInfo::GetInstance();
    if (!info)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the platform layer has not started
    info->GetProcessIDs(GString(cPrinterProcessorName), outIDs, true);
    // Remove takes out one occurrence and tells whether it found one, so the loop ends once the
    // own id is gone.
    while (outIDs.Remove(info->GetCurrentProcessID())) {
    }
}
