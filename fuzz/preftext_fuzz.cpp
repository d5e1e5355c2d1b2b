// Preference-list texts ("#BEGINPREFS" ... "#ENDPREFS", the groups and their
// dictionary blocks): any bytes read without harm in the encoding the text
// names, and a text that reads writes a list that reads back and writes the
// same list again.
#include "core/GException.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "io/GMemoryInStream.h"
#include "io/GPrefMemoryModule.h"

namespace {

// The reader every module uses, reached from here.
struct PrefText : GPrefMemoryModule {
    using GPrefModule::ReadPrefsDataFromStream;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    // The started framework: its line ends and encodings are those of the
    // files the modules read.
    FuzzFramework::Start();
    try {
        // The bytes of a file: the reader finds the encoding out.
        const GBuffer bytes = Bytes(inData, inSize);
        GMemoryInStream stream(bytes);
        GPrefModule::GroupsDict groups(GPrefModule::cDictSize);
        PrefText::ReadPrefsDataFromStream(stream, nullptr, groups);
    } catch (const GException&) {
    }
    GString written;
    try {
        const GPrefMemoryModule module(UTF8Text(inData, inSize));
        module.GetPrefsData(written);
    } catch (const GException&) {
        return 0;
    }
    const GPrefMemoryModule again(written);
    GString rewritten;
    again.GetPrefsData(rewritten);
    Require(rewritten == written);
    return 0;
}
