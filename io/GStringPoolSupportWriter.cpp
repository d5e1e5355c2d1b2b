// GStringPoolSupport: dumping every string pool as string files, so that
// translators get all texts of all languages (the compiled-in defaults
// included) in the form the string-file reader reads back.
#include <algorithm>
#include <functional>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GDateTime.h"
#include "core/GDict.h"
#include "core/GException.h"
#include "io/GFileOutStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefFileModule.h"
#include "io/GShiftJISEncoding.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "io/GText2BinStream.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GProcessInfo.h"

namespace GStringPoolSupportWriterLocal {

const char* const cControlFileName = "OrlavexStringFiles.prefs";
const char* const cGeneralGroup = "General";
const char* const cOutputFolderKey = "OutputFolder";
// The special path of the running executable's file.
constexpr int32_t cExecutablePathID = -5;

// Texts in UTF-16 and in Shift-JIS, and texts of no known encoding, are
// written as UTF-16: Shift-JIS bytes may hold a backslash or a quote as their
// second byte, which a quoted string would misread.
bool WritesAsUnicode(const GEncoding* inEncoding)
{
    return inEncoding == nullptr || inEncoding == GUnicodeEncoding::GetInstance()
           || inEncoding == GShiftJISEncoding::GetInstance();
}

// The name a table header gives the encoding of a run: the name the reader
// knows it by, so that the dump reads back as it was written.
GBuffer HeaderName(const GEncoding* inEncoding)
{
    if (WritesAsUnicode(inEncoding))
        return GBuffer("UnicodeEncoding");
    const GBuffer known = GStringPoolSupport::GetEncodingName(inEncoding);
    return known.IsEmpty() ? inEncoding->GetASCIIDescription() : known;
}

GString TwoDigits(int32_t inValue)
{
    GString text;
    text.SetInt(inValue, 2);
    return text;
}

// "strings from run <name> UTC_DDMMYYYY_HHMM_<process id>", with the
// characters a file name cannot hold replaced.
GString RunFolderName(const GString& inRunName)
{
    const GDateTime now(true);
    GString year;
    year.SetInt(now.GetYear(), 4);
    GProcessInfo* const processes = GProcessInfo::GetInstance();
    const int32_t processID = processes != nullptr ? processes->GetCurrentProcessID() : 0;
    GString name = GString("strings from run ") + inRunName + GString(" UTC_") + TwoDigits(now.GetDay())
                   + TwoDigits(now.GetMonth()) + year + GString("_") + TwoDigits(now.GetHour())
                   + TwoDigits(now.GetMinute()) + GString("_") + GString(processID);
    GPathName::CreateValidFileName(name, -1, '_');
    return name;
}

}  // namespace GStringPoolSupportWriterLocal

bool GStringPoolSupport::NeedToWriteStringFiles(GPathName& outControlFile)
{
    namespace L = GStringPoolSupportWriterLocal;
    outControlFile = GFileSystem::GetSpecialPath(L::cExecutablePathID).GetBranch();
    outControlFile /= GPathName(L::cControlFileName);
    return GFileSystem::FileExists(outControlFile);
}

void GStringPoolSupport::WriteStringFiles(const GString& inRunName)
{
    namespace L = GStringPoolSupportWriterLocal;
    try {
        GPathName controlFile;
        if (!NeedToWriteStringFiles(controlFile))
            return;
        GPrefFileModule control(controlFile, GUnicodeEncoding::GetInstance());
        const GBuffer group(L::cGeneralGroup);
        const GBuffer key(L::cOutputFolderKey);
        GPathName output;
        const GString& stored = control.Get(group, key);
        if (stored.IsEmpty()) {
            output = controlFile.GetBranch();
            control.Set(group, key, output.GetCrossPlatformString());
            try {
                control.FlushPrefs();
            } catch (const GException&) {
                // The dump goes on without the setting stored.
            }
        } else {
            output.SetCrossPlatformString(stored);
        }
        output /= GPathName("StringFiles");
        output /= GPathName(L::RunFolderName(inRunName));
        sStringPoolsClosed = true;
        WriteStringFiles(output);
    } catch (const GSimpleException&) {
        // A dump for translators never stops the program.
    }
}

void GStringPoolSupport::WriteStringFiles(const GPathName& inFolder)
{
    GDictConstIterator<GString, GStringPoolTable*> tables(GStringPool::sStringPoolTables);
    while (tables.Next()) {
        const GString& language = tables.GetKey();
        std::vector<SortElement> entries;
        GDictConstIterator<int32_t, GStringPoolTable::Entry> it(tables.GetValue()->GetEntries());
        while (it.Next())
            entries.push_back(SortElement{it.GetValue().fEncoding, it.GetKey(), it.GetValue().fText});
        std::sort(entries.begin(), entries.end(), &CompareStringData);

        int32_t fileNumber = 0;
        for (size_t start = 0; start < entries.size();) {
            size_t end = start + 1;
            while (end < entries.size() && entries[end].fEncoding == entries[start].fEncoding)
                ++end;
            GPathName file(inFolder);
            file /= GPathName(sProductPrefix + GString("__StringFile_") + language + GString("_")
                              + GString(fileNumber) + GString(".lng"));
            WriteStringFile(file, language, entries.data() + start, entries.data() + end);
            ++fileNumber;
            start = end;
        }
    }
}

void GStringPoolSupport::WriteStringFile(const GPathName& inFile, const GString& inLanguage,
                                         const SortElement* inFirst, const SortElement* inEnd)
{
    namespace L = GStringPoolSupportWriterLocal;
    const GEncoding* const encoding = inFirst->fEncoding;
    GEncoding* const fileEncoding =
        L::WritesAsUnicode(encoding) ? GUnicodeEncoding::GetInstance() : const_cast<GEncoding*>(encoding);
    GFileOutStream file(inFile, true);
    GText2BinStream writer(file, fileEncoding);
    writer.Write("StringTable ");
    writer.Write(inLanguage);
    writer.Write(" ");
    writer.Write(GString(L::HeaderName(encoding), GASCIIEncoding::GetInstance()));
    writer.WriteEOL();
    for (const SortElement* entry = inFirst; entry != inEnd; ++entry) {
        writer.Write("\tString\t");
        writer.Write(GString(entry->fID));
        writer.Write(",\t");
        writer.WriteQuotedString(entry->fText);
        writer.WriteEOL();
    }
    writer.Write("EndStringTable");
    writer.WriteEOL();
    file.Flush();
}

bool GStringPoolSupport::CompareStringData(const SortElement& inFirst, const SortElement& inSecond)
{
    if (inFirst.fEncoding != inSecond.fEncoding) {
        if (inFirst.fEncoding == nullptr || inSecond.fEncoding == nullptr)
            return inFirst.fEncoding == nullptr;
        const GBuffer first = GStringPoolSupportWriterLocal::HeaderName(inFirst.fEncoding);
        const GBuffer second = GStringPoolSupportWriterLocal::HeaderName(inSecond.fEncoding);
        if (first != second)
            return GString(first, GASCIIEncoding::GetInstance()) < GString(second, GASCIIEncoding::GetInstance());
        return std::less<const GEncoding*>()(inFirst.fEncoding, inSecond.fEncoding);
    }
    return inFirst.fID < inSecond.fID;
}
