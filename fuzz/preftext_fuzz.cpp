// Preference-list texts ("#BEGINPREFS" ... "#ENDPREFS", the groups and their
// dictionary blocks): any bytes read without harm in the encoding the text
// names, and a text that reads writes a list that reads back to the same
// entries (in any order: groups are dictionaries; every line end, CR, LF,
// CR LF or LF CR, is written as one escape that reads as the platform's).
// The text read whole in place gives what the stream reader gives, with the
// encoding found out and with UTF-8 and UTF-16 given, for the preference
// modules' byte-string keys and the trace settings' string keys.
#include <map>
#include <string>

#include "core/GAutoPtr.h"
#include "core/GException.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "io/GDictListReader.h"
#include "io/GDictText.h"
#include "io/GMemoryInStream.h"
#include "io/GPrefMemoryModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace {

// The readers the modules use, reached from here.
struct PrefText : GPrefMemoryModule {
    using GPrefModule::ReadPrefsDataFromStream;
    using GPrefModule::ReadPrefsDataFromText;
};

std::string ByteText(const GBuffer& inBytes)
{
    return std::string(static_cast<const char*>(inBytes), static_cast<size_t>(inBytes.GetLength()));
}

std::string KeyText(const GBuffer& inKey)
{
    return ByteText(inKey);
}

std::string KeyText(const GString& inKey)
{
    return FuzzSupport::UTF8Of(inKey);
}

typedef std::map<std::string, std::map<std::string, std::string>> GroupTexts;

// Every entry of the groups, as byte strings.
template <class InnerKey>
GroupTexts TextsOf(const GDict<GBuffer, GDict<InnerKey, GString>>& inGroups)
{
    GroupTexts texts;
    GDictConstIterator<GBuffer, GDict<InnerKey, GString>> group(inGroups);
    while (group.Next()) {
        std::map<std::string, std::string>& entries = texts[ByteText(group.GetKey())];
        GDictConstIterator<InnerKey, GString> entry(group.GetValue());
        while (entry.Next())
            entries[KeyText(entry.GetKey())] = FuzzSupport::UTF8Of(entry.GetValue());
    }
    return texts;
}

// What a read of the bytes gives: the exception the preference reader threw
// (0 for none) and every entry it read; the string-keyed reader's result,
// its verdicts on an empty text and a text cut short, and every entry it
// read.
struct ReadOutcome {
    int32_t fException = 0;
    GroupTexts fGroups;
    bool fStringKeyedRead = false;
    bool fStringKeyedEmpty = false;
    bool fStringKeyedCut = false;
    GroupTexts fStringKeyed;

    bool operator==(const ReadOutcome& inOther) const
    {
        return fException == inOther.fException && fGroups == inOther.fGroups &&
               fStringKeyedRead == inOther.fStringKeyedRead && fStringKeyedEmpty == inOther.fStringKeyedEmpty &&
               fStringKeyedCut == inOther.fStringKeyedCut &&
               fStringKeyed == inOther.fStringKeyed;
    }
};

ReadOutcome ReadBytes(const GBuffer& inBytes, GEncoding* inEncoding, bool inInPlace)
{
    ReadOutcome outcome;
    GPrefModule::GroupsDict groups(GPrefModule::cDictSize);
    try {
        if (inInPlace) {
            PrefText::ReadPrefsDataFromText(inBytes, inEncoding, groups);
        } else {
            GMemoryInStream stream(inBytes);
            PrefText::ReadPrefsDataFromStream(stream, inEncoding, groups);
        }
    } catch (const GException& exception) {
        outcome.fException = exception.GetExceptionID();
    }
    outcome.fGroups = TextsOf(groups);

    GDict<GBuffer, GDict<GString, GString>> stringKeyed;
    GDictBufferReader<GString, GString> reader(stringKeyed, GString(GDictTextSupport::cBeginPrefsMarker),
                                               GString(GDictTextSupport::cEndPrefsMarker));
    GMemoryInStream stream(inBytes);
    outcome.fStringKeyedRead = inInPlace ? reader.Read(inBytes, inEncoding) : reader.Read(stream, inEncoding);
    outcome.fStringKeyedEmpty = reader.WasInputEmpty();
    outcome.fStringKeyedCut = reader.WasInputCut();
    outcome.fStringKeyed = TextsOf(stringKeyed);
    return outcome;
}

// The text with every line end as one LF.
std::string OneLineEnd(const std::string& inText)
{
    std::string text;
    for (size_t i = 0; i < inText.size(); ++i) {
        const char c = inText[i];
        if (c != '\r' && c != '\n') {
            text += c;
            continue;
        }
        text += '\n';
        if (i + 1 < inText.size() && (inText[i + 1] == '\r' || inText[i + 1] == '\n') && inText[i + 1] != c)
            ++i;  // the second half of a pair
    }
    return text;
}

// Every entry of the module's groups that hold entries, as byte strings.
std::map<std::string, std::map<std::string, std::string>> EntriesOf(const GPrefModule& inModule)
{
    using FuzzSupport::UTF8Of;
    std::map<std::string, std::map<std::string, std::string>> entries;
    GTable<GBuffer> groups;
    inModule.GetGroupNames(groups);
    for (int32_t i = 0; i < groups.GetCount(); ++i) {
        GTable<GBuffer> keys;
        inModule.GetGroupPreferences(groups[i], keys);
        const std::string group(static_cast<const char*>(groups[i]), static_cast<size_t>(groups[i].GetLength()));
        for (int32_t k = 0; k < keys.GetCount(); ++k) {
            const std::string key(static_cast<const char*>(keys[k]), static_cast<size_t>(keys[k].GetLength()));
            entries[OneLineEnd(group)][OneLineEnd(key)] = OneLineEnd(UTF8Of(inModule.Get(groups[i], keys[k])));
        }
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    // The started framework: its line ends and encodings are those of the
    // files the modules read.
    FuzzFramework::Start();
    // The bytes of a file, the encoding found out or given: the text read
    // whole in place gives what the stream reader gives, a fault included.
    const GBuffer bytes = Bytes(inData, inSize);
    for (GEncoding* encoding : {static_cast<GEncoding*>(nullptr), static_cast<GEncoding*>(GUTF8Encoding::GetInstance()),
                                static_cast<GEncoding*>(GUnicodeEncoding::GetInstance())})
        Require(ReadBytes(bytes, encoding, true) == ReadBytes(bytes, encoding, false));
    GAutoPtr<GPrefMemoryModule> module;
    try {
        module.Reset(new GPrefMemoryModule(UTF8Text(inData, inSize)));
    } catch (const GException&) {
        return 0;
    }
    // The first write makes the text valid UTF-16 (bytes that are no UTF-8
    // have no character to keep); from then on the entries stay.
    GString written;
    module->GetPrefsData(written);
    const GPrefMemoryModule again(written);
    GString rewritten;
    again.GetPrefsData(rewritten);
    const GPrefMemoryModule third(rewritten);
    Require(EntriesOf(third) == EntriesOf(again));
    return 0;
}
