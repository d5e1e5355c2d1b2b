// The printer-processor stand-in: see PPStandIn.h and PPStandInOptions.h.
#include <cstdio>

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
            std::fputs("Unknown option or missing value (--help lists the options)\n", stderr);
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
