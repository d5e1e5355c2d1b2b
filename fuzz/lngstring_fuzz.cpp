// Localisable messages in their text form ("s 2450 2 S 8 C:/x.txt i 5"): any
// text reads without harm, a message read writes a text that reads back to a
// message that writes the same text, and the message renders in the current
// language.
#include "core/GAutoPtr.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "io/GLngString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    FuzzFramework::Start();
    const GAutoPtr<GLngString> message(GLngString::FromString(UTF8Text(inData, inSize)));
    if (message.Get() == nullptr)
        return 0;
    GString written;
    GLngString::ToString(*message, written);
    // Lengths keep 9 fraction digits in the text form, so a message read
    // from any text may change once; its written text is then stable.
    const GAutoPtr<GLngString> again(GLngString::FromString(written));
    Require(again.Get() != nullptr);
    GString rewritten;
    GLngString::ToString(*again, rewritten);
    Require(rewritten == written);
    message->GetReadableString();
    GString inEnglish;
    message->GetReadableString(GString("enUS"), inEnglish);
    message->GetBaseStringID();
    return 0;
}
