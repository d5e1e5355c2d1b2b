// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over the
// version texts of program files (VersionResource.h).
#include <cstring>

#include "FileSystem.h"
#include "VersionResource.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winver.h"

// File-local: the layer's sources are compiled together.
namespace VersionApi {

// The compiled version information of a file, or the Windows error.
DWORD Load(LPCWSTR inFileName, std::vector<BYTE>& outBlock)
{
    if (!inFileName || !*inFileName)
        return ERROR_INVALID_PARAMETER;
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(inFileName, info);
    if (error != ERROR_SUCCESS)
        return error;
    if (!info.Exists || info.HasStream)
        return ERROR_FILE_NOT_FOUND;
    std::string text;
    error = Win32Shim::VersionResource::ReadText(info.LinuxPath, text);
    if (error != ERROR_SUCCESS)
        return error;
    if (!Win32Shim::VersionResource::Compile(text, outBlock))
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    return ERROR_SUCCESS;
}

WORD Word(const BYTE* inData)
{
    return static_cast<WORD>(inData[0] | (inData[1] << 8));
}

size_t Align(size_t inOffset)
{
    return (inOffset + 3) & ~size_t(3);
}

// One block of version information, read within its parent's bounds.
struct Block {
    const BYTE* Start = nullptr;
    size_t Length = 0;       // the block's total length
    size_t ValueLength = 0;  // as stored: bytes, or characters for texts
    size_t ValueBytes = 0;
    size_t ValueOffset = 0;
    size_t ChildrenOffset = 0;
    std::u16string Key;
};

bool ReadBlock(const BYTE* inStart, size_t inAvailable, Block& outBlock)
{
    if (inAvailable < 6)
        return false;
    outBlock.Start = inStart;
    outBlock.Length = Word(inStart);
    if (outBlock.Length < 6 || outBlock.Length > inAvailable)
        return false;
    outBlock.ValueLength = Word(inStart + 2);
    const bool text = Word(inStart + 4) == 1;
    size_t offset = 6;
    outBlock.Key.clear();
    while (true) {
        if (offset + 2 > outBlock.Length)
            return false;
        const char16_t unit = Word(inStart + offset);
        offset += 2;
        if (!unit)
            break;
        outBlock.Key += unit;
    }
    outBlock.ValueOffset = Align(offset);
    outBlock.ValueBytes = text ? outBlock.ValueLength * 2 : outBlock.ValueLength;
    if (outBlock.ValueOffset + outBlock.ValueBytes > outBlock.Length) {
        // A value cut by the end of its block (a cut copy of the information)
        // counts only what is there.
        outBlock.ValueBytes = outBlock.ValueOffset < outBlock.Length ? outBlock.Length - outBlock.ValueOffset : 0;
        outBlock.ValueLength = text ? outBlock.ValueBytes / 2 : outBlock.ValueBytes;
    }
    outBlock.ChildrenOffset = Align(outBlock.ValueOffset + outBlock.ValueBytes);
    return true;
}

bool SameKey(const std::u16string& inLeft, const std::u16string& inRight)
{
    if (inLeft.size() != inRight.size())
        return false;
    for (size_t i = 0; i < inLeft.size(); ++i) {
        char16_t a = inLeft[i], b = inRight[i];
        if (a >= u'a' && a <= u'z')
            a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z')
            b = static_cast<char16_t>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

bool FindChild(const Block& inParent, const std::u16string& inKey, Block& outChild)
{
    size_t offset = inParent.ChildrenOffset;
    while (offset + 6 <= inParent.Length) {
        Block child;
        if (!ReadBlock(inParent.Start + offset, inParent.Length - offset, child))
            return false;
        if (SameKey(child.Key, inKey)) {
            outChild = child;
            return true;
        }
        offset = Align(offset + child.Length);
    }
    return false;
}

}  // namespace VersionApi

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::vector<BYTE> block;
    const DWORD error = VersionApi::Load(lptstrFilename, block);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData)
{
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    const DWORD error = VersionApi::Load(lptstrFilename, block);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    const size_t length = block.size() < dwLen ? block.size() : dwLen;
    std::memcpy(lpData, block.data(), length);
    // A cut copy says so in its root length, so that readers stay inside it.
    if (length < block.size() && length >= 2) {
        static_cast<BYTE*>(lpData)[0] = static_cast<BYTE>(length & 0xFF);
        static_cast<BYTE*>(lpData)[1] = static_cast<BYTE>(length >> 8);
    }
    return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen)
{
    if (puLen)
        *puLen = 0;
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* start = static_cast<const BYTE*>(pBlock);
    VersionApi::Block block;
    if (!VersionApi::ReadBlock(start, VersionApi::Word(start), block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const std::u16string path(lpSubBlock);
    size_t from = 0;
    bool root = true;
    while (from < path.size()) {
        const size_t separator = path.find(u'\\', from);
        const std::u16string name =
            path.substr(from, separator == std::u16string::npos ? std::u16string::npos : separator - from);
        if (!name.empty()) {
            VersionApi::Block child;
            if (!VersionApi::FindChild(block, name, child)) {
                SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
                return FALSE;
            }
            block = child;
            root = false;
        }
        if (separator == std::u16string::npos)
            break;
        from = separator + 1;
    }
    if (root && block.ValueLength == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *lplpBuffer = const_cast<BYTE*>(block.Start + block.ValueOffset);
    if (puLen)
        *puLen = static_cast<UINT>(block.ValueLength);
    return TRUE;
}
