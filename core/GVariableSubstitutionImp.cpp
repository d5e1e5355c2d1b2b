#include "core/GVariableSubstitutionImp.h"
#include "core/GStaticBuffer.h"

#include "core/GASCIIEncoding.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"

namespace {
namespace GVariableSubstitutionImpLocal {

struct Folder {
    int32_t fBit;
    int32_t fSpecialPathID;
    const GBuffer* fPlaceholder;
};

// In the order they are replaced.
const Folder cFolders[] = {
    {GVariableSubstitutionImp::cGlobalPreferencesFolder, -3,
     &GVariableSubstitutionImp::cBuffer_OrlavexGlobalPreferences},
    {GVariableSubstitutionImp::cUserPreferencesFolder, -4, &GVariableSubstitutionImp::cBuffer_OrlavexUserPreferences},
    {GVariableSubstitutionImp::cSystemGlobalTempFolder, -2, &GVariableSubstitutionImp::cBuffer_SystemGlobalTemp},
    {GVariableSubstitutionImp::cResourceFolder, 11, &GVariableSubstitutionImp::cBuffer_OrlavexResourceFolder},
};

}  // namespace GVariableSubstitutionImpLocal
}  // namespace

const GBuffer GVariableSubstitutionImp::cBuffer_OrlavexGlobalPreferences =
    MakeStaticBuffer("%OrlavexGlobalPreferences%");
const GBuffer GVariableSubstitutionImp::cBuffer_OrlavexUserPreferences =
    MakeStaticBuffer("%OrlavexUserPreferences%");
const GBuffer GVariableSubstitutionImp::cBuffer_SystemGlobalTemp =
    MakeStaticBuffer("%SystemGlobalTemp%");
const GBuffer GVariableSubstitutionImp::cBuffer_OrlavexResourceFolder =
    MakeStaticBuffer("%OrlavexResourceFolder%");

GVariableSubstitutionImp::GVariableSubstitutionImp(PathNameTypes inTypes) : fTypes(inTypes) {}

GVariableSubstitutionImp::~GVariableSubstitutionImp() = default;

bool GVariableSubstitutionImp::WillProcessStringTypes(StringType inType) const
{
    return (static_cast<int32_t>(inType) & 1) != 0;
}

void GVariableSubstitutionImp::ToVariables(GString& ioText) const
{
    Substitute(ioText, true);
}

void GVariableSubstitutionImp::FromVariables(GString& ioText) const
{
    Substitute(ioText, false);
}

void GVariableSubstitutionImp::Substitute(GString& ioText, bool inToVariables) const
{
    namespace L = GVariableSubstitutionImpLocal;
    for (const L::Folder& folder : L::cFolders) {
        if ((fTypes & folder.fBit) == 0)
            continue;
        const GString path = GFileSystem::GetSpecialPath(folder.fSpecialPathID).GetCrossPlatformString();
        const GString placeholder(*folder.fPlaceholder, GASCIIEncoding::GetInstance());
        if (inToVariables)
            ioText.Replace(0, path, placeholder);
        else
            ioText.Replace(0, placeholder, path);
    }
}
