// File information as the shell gives it: SHGetFileInfoW.
#include <cstring>
#include <string>

#include "FileSystem.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"

namespace Win32Shim {
namespace ShellFileInfoLocal {

std::u16string Leaf(const std::u16string& inPath)
{
    std::u16string path = inPath;
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    const size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return path;
    return slash + 1 < path.size() ? path.substr(slash + 1) : path.substr(0, slash);  // "C:\" is "C:"
}

std::u16string Extension(const std::u16string& inLeaf)
{
    const size_t dot = inLeaf.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : inLeaf.substr(dot);
}

// A shortcut is a file with the extension ".lnk" (the shell's registration
// of the extension, which ignores case).
bool IsLink(const std::u16string& inLeaf, DWORD inAttributes)
{
    return !(inAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           FileSystem::SameNameIgnoringCase(Extension(inLeaf), u".lnk");
}

DWORD ShellAttributes(const std::u16string& inLeaf, DWORD inAttributes)
{
    DWORD result = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE |
                   SFGAO_HASPROPSHEET | SFGAO_FILESYSTEM;
    if (inAttributes & FILE_ATTRIBUTE_DIRECTORY)
        result |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STORAGE | SFGAO_STORAGEANCESTOR | SFGAO_DROPTARGET |
                  SFGAO_HASSUBFOLDER;
    else
        result |= SFGAO_STREAM;
    if (inAttributes & FILE_ATTRIBUTE_READONLY)
        result |= SFGAO_READONLY;
    if (inAttributes & FILE_ATTRIBUTE_HIDDEN)
        result |= SFGAO_HIDDEN;
    if (IsLink(inLeaf, inAttributes))
        result |= SFGAO_LINK;
    return result;
}

std::u16string TypeName(const std::u16string& inLeaf, DWORD inAttributes)
{
    if (inAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return u"File folder";
    if (IsLink(inLeaf, inAttributes))
        return u"Shortcut";
    const std::u16string extension = Extension(inLeaf);
    if (extension.size() <= 1)
        return u"File";
    std::u16string upper = FileSystem::UpcaseName(extension.substr(1));
    return upper + u" File";
}

void CopyText(const std::u16string& inText, WCHAR* outBuffer, size_t inCapacity)
{
    const size_t length = std::min(inText.size(), inCapacity - 1);
    std::memcpy(outBuffer, inText.data(), length * sizeof(WCHAR));
    outBuffer[length] = 0;
}

}  // namespace ShellFileInfoLocal
}  // namespace Win32Shim

DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo,
                                UINT uFlags)
{
    namespace Local = Win32Shim::ShellFileInfoLocal;
    if (!pszPath || (uFlags & SHGFI_PIDL))
        return 0;  // the layer has no item-identifier lists
    const std::u16string path(pszPath);
    const bool useGiven = (uFlags & SHGFI_USEFILEATTRIBUTES) != 0;
    if (uFlags & SHGFI_EXETYPE) {
        DWORD type = 0;
        if (useGiven || !GetBinaryTypeW(pszPath, &type))
            return 0;
        return type == SCS_32BIT_BINARY || type == SCS_64BIT_BINARY ? 0x4550 : 0;  // "PE", a console program
    }
    if (!psfi || cbFileInfo < sizeof(SHFILEINFOW))
        return 0;
    DWORD attributes = dwFileAttributes;
    if (!useGiven) {
        attributes = GetFileAttributesW(pszPath);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
    }
    const std::u16string leaf = Local::Leaf(path);
    psfi->hIcon = nullptr;
    psfi->iIcon = 0;
    if (uFlags & SHGFI_ATTRIBUTES) {
        DWORD result = Local::ShellAttributes(leaf, attributes);
        if (uFlags & SHGFI_ATTR_SPECIFIED)
            result &= psfi->dwAttributes;
        psfi->dwAttributes = result;
    }
    if (uFlags & SHGFI_DISPLAYNAME) {
        // The shell hides the extension of a shortcut.
        const std::u16string name =
            Local::IsLink(leaf, attributes) ? leaf.substr(0, leaf.size() - 4) : leaf;
        Local::CopyText(name, psfi->szDisplayName, MAX_PATH);
    }
    if (uFlags & SHGFI_TYPENAME)
        Local::CopyText(Local::TypeName(leaf, attributes), psfi->szTypeName, 80);
    return 1;
}
