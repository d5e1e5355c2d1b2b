// The printer-processor stand-in: see PPStandIn.h and PPStandInOptions.h.
#include <cstdio>

#include "platform/GCommandArgs.h"
#include "tools/printerprocessor/PPStandIn.h"

int main(int argc, char** argv)
{
    // The framework comes first: the arguments are texts.
    PPStandIn::Layer layer;
    GCommandArgs arguments(argc, const_cast<const char**>(argv));
    GTable<GString> options(arguments.Get());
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
}
