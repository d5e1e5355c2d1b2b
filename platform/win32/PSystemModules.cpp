// PSystem: the paths of the executable and of the framework's module, and the
// user's preferred interface language.
#include <cstring>
#include <memory>

#include "platform/win32/PSystem.h"

#include <windows.h>

namespace {
namespace PSystemModulesLocal {

// The longest path the module-name functions give, in bytes or units.
const DWORD cPathCapacity = 32766;

// The four-letter ids of the primary languages the framework knows.
struct LanguageId {
    WORD fPrimaryLanguage;
    const char* fId;
};

const LanguageId cLanguageIds[] = {
    {1, "arAE"},  {4, "zhCN"},  {5, "csCZ"},  {6, "daDA"},  {7, "deDE"},  {8, "elGR"},  {10, "esES"},
    {11, "fiFI"}, {12, "frFR"}, {13, "heIL"}, {14, "huHU"}, {16, "itIT"}, {17, "jaJA"}, {18, "koKR"},
    {19, "nlNL"}, {20, "noNO"}, {21, "plPL"}, {22, "ptBR"}, {25, "ruRU"}, {29, "svSE"}, {31, "trTR"},
};

const char* const cDefaultLanguage = "enUS";

const char* LanguageIdOf(WORD inPrimaryLanguage)
{
    for (const LanguageId& language : cLanguageIds)
        if (language.fPrimaryLanguage == inPrimaryLanguage)
            return language.fId;
    return cDefaultLanguage;
}

}  // namespace PSystemModulesLocal
}  // namespace

// ---------------------------------------------------------------------------
// Module paths

char* PSystem::CreateHInstancePath(HINSTANCE inInstance)
{
    const DWORD capacity = PSystemModulesLocal::cPathCapacity;
    char* path = new char[capacity];
    path[0] = 0;
    const DWORD length = GetModuleFileNameA(inInstance, path, capacity);
    // A failed call leaves the text empty; a cut one is terminated already.
    path[length < capacity ? length : capacity - 1] = 0;
    return path;
}

GBuffer PSystem::CreateHInstancePathUnicode(HINSTANCE inInstance)
{
    const DWORD capacity = PSystemModulesLocal::cPathCapacity;
    std::unique_ptr<WCHAR[]> path(new WCHAR[capacity]);
    DWORD length = GetModuleFileNameW(inInstance, path.get(), capacity);
    if (length >= capacity)
        length = capacity - 1;  // cut, and the last unit is its terminator
    GBuffer result;
    result.Set(reinterpret_cast<const unsigned char*>(path.get()), static_cast<int32_t>(length * 2));
    return result;
}

char* PSystem::CreateModulePath()
{
    return CreateHInstancePath(nullptr);
}

char* PSystem::CreateDLLPath()
{
    return CreateHInstancePath(sHInstance);
}

GBuffer PSystem::CreateModulePathUnicode()
{
    return CreateHInstancePathUnicode(nullptr);
}

GBuffer PSystem::CreateDLLPathUnicode()
{
    return CreateHInstancePathUnicode(sHInstance);
}

char* PSystem::CreateAppName()
{
    // The leaf is found in the UTF-16 path: in a double-byte code page such
    // as 932 the second byte of a character may be the byte of '\'.
    const GBuffer path = CreateHInstancePathUnicode(sHInstance);
    const auto* units = reinterpret_cast<const WCHAR*>(path.GetPtr());
    const int32_t count = path.GetLength() / 2;
    int32_t start = count;
    while (start > 0 && units[start - 1] != u'\\')
        --start;
    // The extension is looked for in the leaf only: a '.' in a folder name
    // is not one.
    int32_t end = count;
    while (end > start && units[end - 1] != u'.')
        --end;
    end = end > start ? end - 1 : count;
    const int32_t length = end - start;
    const int bytes =
        length > 0 ? WideCharToMultiByte(CP_ACP, 0, units + start, length, nullptr, 0, nullptr, nullptr) : 0;
    char* name = new char[bytes > 0 ? bytes + 1 : 1];
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, units + start, length, name, bytes, nullptr, nullptr);
    name[bytes > 0 ? bytes : 0] = 0;
    return name;
}

// ---------------------------------------------------------------------------
// Language

void PSystem::GetPreferredLanguage(const GTable<GBuffer>& inAvailable, GBuffer& outLanguage)
{
    const WORD primary = PRIMARYLANGID(GetUserDefaultLangID());
    const GBuffer wanted(PSystemModulesLocal::LanguageIdOf(primary));
    for (int32_t index = 0; index < inAvailable.GetCount(); ++index) {
        if (inAvailable[index] == wanted) {
            outLanguage = wanted;
            return;
        }
    }
    outLanguage = PSystemModulesLocal::cDefaultLanguage;
}
