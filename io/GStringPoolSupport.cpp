#include "io/GStringPoolSupport.h"

#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "io/GHexSupport.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPlatformEncoding.h"
#include "io/GShiftJISEncoding.h"
#include "io/GStringPool.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"

bool GStringPoolSupport::sDefaultStringFileParamsSet = false;
GString GStringPoolSupport::sProductPrefix;
bool GStringPoolSupport::sStringPoolsClosed = false;
GStringPoolSupport::StringFileFolder* GStringPoolSupport::sDefaultStringFileFolder = nullptr;

namespace GStringPoolSupportLocal {

bool HasPrefix(const GBuffer& inText, const GBuffer& inPrefix)
{
    return inText.GetLength() >= inPrefix.GetLength()
           && (inPrefix.IsEmpty() || std::memcmp(inText.GetPtr(), inPrefix.GetPtr(), inPrefix.GetLength()) == 0);
}

// The ASCII bytes of a text; false when it is not ASCII throughout.
bool GetASCII(const GString& inText, GBuffer& outBytes)
{
    outBytes.Clear();
    if (inText.IsEmpty())
        return true;
    return inText.GetBuffer(outBytes, GASCIIEncoding::GetInstance()) == GEncoding::cLossless;
}

// The IETF tag of a language, lower-cased.
GString LowerIETF(const GString& inLanguage)
{
    GString tag = GStringPoolSupport::ToIETF(inLanguage);
    tag.ToLower();
    return tag;
}

bool SameFirstTwoUnits(const GString& inFirst, const GString& inSecond)
{
    if (inFirst.GetLength() < 2 || inSecond.GetLength() < 2)
        return false;
    return inFirst[0] == inSecond[0] && inFirst[1] == inSecond[1];
}

// The encoding names of string-table headers, matched exactly.
struct EncodingName {
    const char* fName;
    GEncoding* (*fGetInstance)();
};

GEncoding* WinAnsi() { return GWinAnsiEncoding::GetInstance(); }
GEncoding* MacRoman() { return GMacRomanEncoding::GetInstance(); }
GEncoding* Unicode() { return GUnicodeEncoding::GetInstance(); }
GEncoding* ShiftJIS() { return GShiftJISEncoding::GetInstance(); }
GEncoding* UTF8() { return GUTF8Encoding::GetInstance(); }

const EncodingName cEncodingNames[] = {
    {"WinAnsiEncoding", &WinAnsi}, {"MacRomanEncoding", &MacRoman}, {"UnicodeEncoding", &Unicode},
    {"ShiftJISEncoding", &ShiftJIS}, {"UTF8Encoding", &UTF8},
};

}  // namespace GStringPoolSupportLocal

GStringPoolSupport::StringFileFolder::~StringFileFolder() = default;

void GStringPoolSupport::Initialize()
{
}

void GStringPoolSupport::Finalize()
{
    SetDefaultStringFileFolder(nullptr);
}

void GStringPoolSupport::AddStringPoolData(const GBuffer& inLanguage, const char* inEncodingName,
                                           const GStringPoolDataStruct* inRows, int32_t inCount, bool inHex)
{
    if (inRows == nullptr)
        return;
    GBuffer encodingName;
    encodingName.SetFromStatic(inEncodingName);
    const GEncoding* const encoding = GetEncoding(encodingName);
    // Bytes of an unknown encoding are held as ASCII: the only reading that
    // claims nothing beyond 7 bits.
    const GEncoding* const textEncoding = encoding != nullptr ? encoding : GASCIIEncoding::GetInstance();
    GStringPoolTable& table = GStringPool::GetTable(GString(inLanguage, textEncoding));
    int32_t id = -1;
    GBuffer text;
    for (int32_t i = 0; i < inCount; ++i) {
        const GStringPoolDataStruct& row = inRows[i];
        id = row.fID == -1 ? id + 1 : row.fID;
        if (inHex) {
            const char* const digits = row.fString != nullptr ? row.fString : "";
            GHexSupport::SetFromHexArray(reinterpret_cast<const unsigned char*>(digits),
                                         static_cast<int32_t>(std::strlen(digits)), text);
        } else {
            text.SetFromStatic(row.fString);
            GBufferSupport::ASCIIPlatformLineEndings(text);
        }
        table.SetDefaultString(id, GString(text, textEncoding), encoding);
    }
}

void GStringPoolSupport::SetDefaultStringFileFolder(StringFileFolder* inFolder)
{
    StringFileFolder* const old = sDefaultStringFileFolder;
    sDefaultStringFileFolder = inFolder;
    sDefaultStringFileParamsSet = inFolder != nullptr;
    delete old;
}

int32_t GStringPoolSupport::ReadDefaultStringFile(const GString& inLanguage)
{
    if (!sDefaultStringFileParamsSet || sDefaultStringFileFolder == nullptr)
        return 0;
    return sDefaultStringFileFolder->ReadStringFiles(inLanguage);
}

void GStringPoolSupport::GetDefaultAvailableLanguages(GTable<GString>& outLanguages)
{
    outLanguages.RemoveAll();
    if (sDefaultStringFileParamsSet && sDefaultStringFileFolder != nullptr)
        sDefaultStringFileFolder->GetLanguages(outLanguages);
}

bool GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(const GTable<GString>& inLocales,
                                                                           GString& outLanguage)
{
    GTable<GString> languages;
    GetDefaultAvailableLanguages(languages);
    const GString english("enUS");
    if (languages.Find(english) < 0)
        languages.Insert(0, english);
    GTable<GString> tags;
    for (int32_t i = 0; i < languages.GetCount(); ++i)
        tags.Append(GStringPoolSupportLocal::LowerIETF(languages[i]));

    for (int32_t l = 0; l < inLocales.GetCount(); ++l) {
        GString locale(inLocales[l]);
        locale.ToLower();
        int32_t partial = -1;
        int32_t exact = -1;
        for (int32_t i = 0; i < tags.GetCount() && exact < 0; ++i) {
            if (tags[i] == locale)
                exact = i;
            else if (partial < 0 && GStringPoolSupportLocal::SameFirstTwoUnits(tags[i], locale))
                partial = i;
        }
        const int32_t found = exact >= 0 ? exact : partial;
        if (found >= 0) {
            outLanguage = languages[found];
            return true;
        }
    }
    return false;
}

bool GStringPoolSupport::IsStringFileName(const GString& inLeafWithoutExtension, const GString& inExtension,
                                          const GString& inPrefix, int32_t inMinimum, int32_t inMaximum,
                                          int32_t inVersionLength, const GString& inLanguage)
{
    GString extension(inExtension);
    extension.ToUpper();
    if (extension != GString("LNG"))
        return false;

    GString leaf(inLeafWithoutExtension);
    leaf.ToUpper();
    GBuffer name;
    if (!GStringPoolSupportLocal::GetASCII(leaf, name))
        return false;
    GBuffer prefix;
    GBuffer language;
    GString upperLanguage(inLanguage);
    upperLanguage.ToUpper();
    // A prefix or language that is not ASCII cannot occur in an ASCII name.
    if (!GStringPoolSupportLocal::GetASCII(inPrefix, prefix) || !GStringPoolSupportLocal::GetASCII(upperLanguage, language))
        return false;
    const int32_t versionLength = inVersionLength > 0 ? inVersionLength : 0;
    if (int64_t(name.GetLength()) < int64_t(prefix.GetLength()) + language.GetLength() + versionLength)
        return false;
    if (!GStringPoolSupportLocal::HasPrefix(name, prefix))
        return false;
    if (!language.IsEmpty() && name.FindSubBuffer(language, 0, false) < 0)
        return false;

    int64_t version = 0;
    for (int32_t i = prefix.GetLength(); i < prefix.GetLength() + versionLength; ++i) {
        const unsigned char byte = name[i];
        if (byte < '0' || byte > '9')
            break;
        if (version <= INT32_MAX)
            version = version * 10 + (byte - '0');
    }
    return version >= inMinimum && version <= inMaximum;
}

GString GStringPoolSupport::ToIETF(const GString& inLanguage)
{
    if (inLanguage == GString("zhCN"))
        return GString("zh-Hans");
    if (inLanguage == GString("zhTW"))
        return GString("zh-Hant");
    GString tag(inLanguage);
    tag.Insert(2, static_cast<unsigned short>('-'));
    return tag;
}

GEncoding* GStringPoolSupport::GetEncoding(const GBuffer& inName)
{
    for (const auto& known : GStringPoolSupportLocal::cEncodingNames) {
        if (inName == GBuffer(known.fName))
            return known.fGetInstance();
    }
    return nullptr;
}

GBuffer GStringPoolSupport::GetEncodingName(const GEncoding* inEncoding)
{
    if (inEncoding != nullptr) {
        for (const auto& known : GStringPoolSupportLocal::cEncodingNames) {
            if (known.fGetInstance() == inEncoding)
                return GBuffer(known.fName);
        }
    }
    return GBuffer();
}

void GStringPoolSupport::SetProductPrefix(const GString& inPrefix)
{
    sProductPrefix = inPrefix;
}

void GStringPoolSupport::CloseStringPools()
{
    sStringPoolsClosed = true;
}

void GStringPoolSupport::OpenStringPools()
{
    sStringPoolsClosed = false;
}
