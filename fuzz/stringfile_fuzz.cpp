// String files ("lng"): any file reads without harm, its tables and entries
// handed to the reader in order. The entries go to a table of this target
// rather than to the string pools, which would grow over a whole run.
#include "core/GDict.h"
#include "core/GException.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "io/GStringFileReaderBase.h"

namespace {

class EntryCollector : public GStringFileReaderBase {
public:
    explicit EntryCollector(const GPathName& inPath) : GStringFileReaderBase(inPath), fEntries(7) {}

protected:
    void HeaderParsed() override { fEntries.RemoveAll(); }
    void AddString(int32_t inID, const GString& inText) override { fEntries.Set(inID, inText); }

private:
    GDict<int32_t, GString> fEntries;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    FuzzFramework::Start();
    FuzzFramework::WriteInput("input.lng", inData, inSize);
    try {
        EntryCollector reader(GPathName("C:/input.lng"));
        reader.ParseStringFile();
        reader.GetLanguageID();
    } catch (const GException&) {
    }
    return 0;
}
