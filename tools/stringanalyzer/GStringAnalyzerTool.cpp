/*
 * Runs GSourceStringAnalyzer from a command line. The arguments are read strictly as pairs of
 * option and value and gathered into tables, with paths made absolute on the way. The analyzer is
 * built only once a source and a report path are known; it then analyzes first and writes its
 * report second. A bad command line prints the usage text and gives one result code, a GException
 * gives another.
 */
#include "tools/stringanalyzer/GStringAnalyzerTool.h"

#include <cstdio>

#include "core/GException.h"
#include "io/GPlatformEncoding.h"
#include "io/GSourceStringAnalyzer.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"

namespace GStringAnalyzerToolLocal {

const char* const cUsage =
    "usage: stringanalyzer --source <folder> [--source <folder>...] [--symbols <header>...]\n"
    "                      [--strings <string file>...] [--extra <class or namespace>...] --report <file>\n";

// An absolute path: a relative one is taken from the current folder.
GPathName Absolute(const GString& inText)
{
    GPathName path;
    path.SetNativePathString(inText);
    if (path.HasRootPath())
        return path;
    GPathName current;
    GFileSystem::GetCurrentFolder(current);
    // With the current folder /work, src becomes /work/src.
    current /= path;
    return current;
}

}  // namespace GStringAnalyzerToolLocal

int32_t GStringAnalyzerTool::Run(const GTable<GString>& inArguments)
{
    namespace L = GStringAnalyzerToolLocal;
    GTable<GPathName> sources;
    GTable<GPathName> symbols;
    GTable<GPathName> strings;
    GTable<GBuffer> extra;
    GPathName report;
    for (int32_t i = 0; i < inArguments.GetCount(); i += 2) {
        const GString& option = inArguments[i];
        if (i + 1 >= inArguments.GetCount()) {
            std::fputs(L::cUsage, stderr);
            // The unqualified cUsage is the result code; the text of the same name needs the L::
            // prefix.
            return cUsage;
        }
        const GString& value = inArguments[i + 1];
        if (option == GString("--source")) {
            sources.Append(L::Absolute(value));
        } else if (option == GString("--symbols")) {
            symbols.Append(L::Absolute(value));
        } else if (option == GString("--strings")) {
            strings.Append(L::Absolute(value));
        } else if (option == GString("--extra")) {
            // These are names, not paths, so they are not made absolute but kept as bytes in the
            // platform encoding.
            extra.Append(value.GetBuffer(GPlatformEncoding::GetInstance()));
        } else if (option == GString("--report")) {
            report = L::Absolute(value);
        } else {
            std::fputs(L::cUsage, stderr);
            return cUsage;
        }
    }
    // Symbols, strings and extra may stay empty.
    if (sources.GetCount() == 0 || report.IsEmpty()) {
        std::fputs(L::cUsage, stderr);
        return cUsage;
    }
    try {
        GSourceStringAnalyzer analyzer(sources, symbols, strings, extra);
        analyzer.Analyze();
        analyzer.GenerateReport(report);
    } catch (const GException& exception) {
        // The cast matches the %d, whatever integer type the ID has.
        std::fprintf(stderr, "stringanalyzer: error %d\n", static_cast<int>(exception.GetExceptionID()));
        return cFailed;
    }
    return cSuccess;
}
