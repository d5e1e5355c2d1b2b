// stringanalyzer: lists the string ids that source files fetch from the
// string pools, with their texts, as a tab-separated report.
#include "core/GBasicFrameworkCoreLayer.h"
#include "platform/GCommandArgs.h"
#include "tools/stringanalyzer/GStringAnalyzerTool.h"

int main(int argc, const char** argv)
{
    GBasicFrameworkCoreLayer framework;
    const GCommandArgs commandLine(argc, argv);
    GTable<GString> arguments(commandLine.Get());
    if (arguments.GetCount() > 0)
        arguments.RemoveAt(0);  // the program
    return GStringAnalyzerTool::Run(arguments);
}
