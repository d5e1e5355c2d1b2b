#include "platform/win32/PWinFileTypeImp.h"

#include <windows.h>

#include "platform/win32/PRegistryKey.h"

PWinFileTypeImp::~PWinFileTypeImp() = default;

bool PWinFileTypeImp::GetDescriptionFromCreatorAndType(uint32_t /*inCreator*/, uint32_t /*inType*/,
                                                       GString& /*outDescription*/)
{
    return false;
}

bool PWinFileTypeImp::GetDescription(const GString& inExtension, GString& outDescription)
{
    GString extensionKey(".");
    extensionKey += inExtension;
    GString className;
    // An empty class would name the classes root itself.
    if (!ReadDefaultText(extensionKey, className) || className.IsEmpty())
        return false;
    GString description;
    if (!ReadDefaultText(className, description))
        return false;
    outDescription = description;
    return true;
}

bool PWinFileTypeImp::ReadDefaultText(const GString& inKeyPath, GString& outText)
{
    PRegistryKey key(HKEY_CLASSES_ROOT, inKeyPath, KEY_READ);
    if (!key.Exists())
        return false;
    uint32_t type = REG_NONE;
    GString text;
    // The unnamed value is the key's default value.
    if (!key.QueryString(GString(), text, cMaxValueBytes, type) || type != REG_SZ)
        return false;
    outText = text;
    return true;
}

void PWinFileTypeImp::Install()
{
    GFileType::SetFileTypeImp(new PWinFileTypeImp);
}

void PWinFileTypeImp::Remove()
{
    GFileType::SetFileTypeImp(nullptr);
}
