// Dictionary and list texts (preference and dictionary files): any text
// reads without harm, and a dictionary read writes a text that reads back to
// the same entries.
#include "core/GDict.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "fuzz/FuzzSupport.h"
#include "io/GDictText.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/win32/PWinPlatformEncodingFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    InstallProgramEncodings();
    if (GPlatformEncodingFactory::GetInstance() == nullptr)
        GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
    const GString text = UTF8Text(inData, inSize);
    try {
        GDict<GString, GString> dict;
        if (dict.ReadFromString(text)) {
            GString written;
            dict.WriteText(written);
            GDict<GString, GString> again;
            Require(again.ReadFromString(written));
            Require(again.GetCount() == dict.GetCount());
        }
        GDict<GBuffer, GString> bufferKeys;
        bufferKeys.ReadFromString(text);
        GTable<GString> list;
        list.ReadFromString(text);
    } catch (const GException&) {
    }
    return 0;
}
