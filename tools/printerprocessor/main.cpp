// The printer-processor stand-in: see PPStandIn.h and PPStandInOptions.h.
#include <cstdio>

#include "io/GUTF8Encoding.h"
#include "platform/GCommandArgs.h"
#include "tools/printerprocessor/PPStandIn.h"

int main()
{
    // A layer that cannot start (the framework out of memory or out of
    // descriptors), or a failure that leaves Run, is told and ends the
    // program with a failure code.
    try {
        // The framework comes first: the arguments are texts. They are taken
        // as given, so that a Relvox is registered under the very name asked
        // for (the cleaning would take the quotes off a name that begins
        // with one).
        PPStandIn::Layer layer;
        GTable<GString> options;
        GCommandArgs::GetUncleaned(options);
        if (!options.IsEmpty())
            options.RemoveAt(0);  // the program
        PPStandInOptions parsed;
        GString error;
        if (!parsed.Parse(options, error)) {
            const GBuffer text =
                (error + GString(" (--help lists the options)\n")).GetBuffer(GUTF8Encoding::GetInstance());
            std::fwrite(text.GetRawData(), 1, static_cast<size_t>(text.GetLength()), stderr);
            return 2;
        }
        if (parsed.fHelp) {
            std::fputs(PPStandInOptions::Usage(), stdout);
            return 0;
        }
        return PPStandIn::Run(parsed);
    } catch (...) {
        return PPStandIn::TellFailure();
    }
}
