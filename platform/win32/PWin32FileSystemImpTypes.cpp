// PWin32FileSystemImp: the members that take a file type. Windows keeps no
// type codes, so a type means its extension.
#include "core/GString.h"
#include "platform/GFileType.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"

bool PWin32FileSystemImp::CreateFile(GPathName& ioPath, const GFileType* inFileType, bool inReplaceExtension)
{
    // Without a type there is no extension to put in: the path stays.
    if (inReplaceExtension && inFileType)
        return CreateFile(ioPath, &inFileType->GetExtension());
    return CreateFile(ioPath, static_cast<const GString*>(nullptr));
}

void PWin32FileSystemImp::RenameFile(GPathName& ioPath, const GString& inNewName, const GFileType* inFileType,
                                     bool inReplaceExtension)
{
    if (inReplaceExtension && inFileType)
        RenameFile(ioPath, inNewName, &inFileType->GetExtension());
    else
        RenameFile(ioPath, inNewName, static_cast<const GString*>(nullptr));
}

void PWin32FileSystemImp::SetFileType(GPathName& ioPath, const GFileType& inFileType, bool inRename)
{
    SetFileExtension(ioPath, inFileType.GetExtension(), inRename);
}

const GFileType* PWin32FileSystemImp::GetFileTypePtr(const GPathName& inPath)
{
    return GFileType::GetFromExtension(ResolveAliasPathName(inPath).GetExtension());
}
