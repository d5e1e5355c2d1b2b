// GSourceStringAnalyzer: a developer tool that finds the string ids source
// files fetch from the string pools ("GStringPool::GetString(...)" and
// members of given classes or namespaces), resolves symbolic ids through the
// enumerations and constants of given header files (and, in a second pass,
// through "name = number" in the source itself), and writes a tab-separated
// report of every id with its text in each available language.
//
// Analyze walks every ".cpp" file below the source folders (sub-folders too,
// in name order) and prints "Analyzing: <leaf>\n" to standard output for
// each. Results accumulate over calls. Copies take inputs and results.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

class GInStreamTokenizer;

class GSourceStringAnalyzer {
public:
    // An identifier as written and the id it stands for.
    struct SymbolicID {
        GBuffer fName;
        int32_t fValue;

        bool operator==(const SymbolicID& inOther) const
        {
            return fName == inOther.fName && fValue == inOther.fValue;
        }
        static constexpr bool cBitwiseRelocatable = true;
    };

    // What one source file asks for, each item once, in order of appearance.
    struct Result {
        GPathName fFile;
        GTable<int32_t> fDirectIDs;
        GTable<SymbolicID> fSymbolicIDs;
        GTable<GBuffer> fFormulas;              // arguments that start with a digit but are no number
        GTable<GBuffer> fUnknownIdentifiers;

        static constexpr bool cBitwiseRelocatable = true;
    };

    // Source folders, header files with enumerations and constants, string
    // files to read into the pools for the report, and names of classes or
    // namespaces whose qualified members are string ids.
    GSourceStringAnalyzer(const GTable<GPathName>& inSourceFolders, const GTable<GPathName>& inSymbolFiles,
                          const GTable<GPathName>& inStringFiles, const GTable<GBuffer>& inExtraNames);
    GSourceStringAnalyzer(const GSourceStringAnalyzer& inOther) = default;
    GSourceStringAnalyzer& operator=(const GSourceStringAnalyzer& inOther) = default;
    virtual ~GSourceStringAnalyzer();

    // Reads the symbol and string files, then analyses every source file.
    // File errors are the file streams' exceptions.
    virtual void Analyze();
    // Writes the report (UTF-16 with its mark, CR LF line ends), replacing
    // the file; nothing for an empty path.
    void GenerateReport(const GPathName& inFile) const;

    const GTable<Result>& GetResults() const { return fResults; }
    // The value of a symbol read so far; false when it has none.
    bool GetSymbolValue(const GBuffer& inName, int32_t& outValue) const;

private:
    void Initialize();
    // The enumerations and then the constants of the symbol files.
    void ReadEnumSymbolValues();
    void AnalyzeSymbolFile(const GPathName& inFile);
    void AnalyzeSymbolFileForConstDefinitions(const GPathName& inFile);
    void AnalyzeSourceFile(const GPathName& inFile);
    // The second pass: "identifier = number" for the identifiers left.
    void ResolveInSource(const GPathName& inFile, Result& ioResult);
    // Records the argument of a GetString call.
    void RecordArgument(const GBuffer& inArgument, Result& ioResult) const;
    void WriteReportLine(class GText2BinStream& ioWriter, const GString& inLeaf, const GBuffer& inName,
                         const char* inType, int32_t inID) const;

    GTable<GPathName> fSourceFolders;
    GTable<GPathName> fSymbolFiles;
    GTable<GPathName> fStringFiles;
    GTable<GBuffer> fExtraNames;

    GTable<unsigned char> fSeparators;
    GDict<GBuffer, uint32_t> fKeywords;
    GDict<GBuffer, int32_t> fSymbols;
    GTable<Result> fResults;
};
