// Opening documents (ShellExecuteW) and the desktop window. The layer has no
// desktop programs, so a request to open something is checked as Windows
// checks it and then recorded for the tests (shim/Win32ShimShell.h).
#include <mutex>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "shim/Win32ShimShell.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"

namespace Win32Shim {
namespace ShellExecuteLocal {

struct Requests {
    std::mutex Lock;
    std::vector<ShellExecuteRequest> List;
};

Requests& TheRequests()
{
    static Requests* requests = new Requests;  // never destroyed: requests may come during exit
    return *requests;
}

bool IsKnownVerb(const std::u16string& inVerb)
{
    static const char16_t* const cVerbs[] = {u"open", u"edit", u"explore", u"print", u"runas"};
    if (inVerb.empty())
        return true;
    for (const char16_t* verb : cVerbs)
        if (FileSystem::SameNameIgnoringCase(inVerb, verb))
            return true;
    return false;
}

// "scheme:rest" with a scheme of two or more letters, digits, "+", "-" or
// "." that begins with a letter (a drive letter is one letter).
bool IsUrl(const std::u16string& inText)
{
    const size_t colon = inText.find(u':');
    if (colon == std::u16string::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = inText[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

bool IsRelative(const std::u16string& inPath)
{
    const bool drive = inPath.size() >= 2 && inPath[1] == u':';
    const bool rooted = !inPath.empty() && (inPath[0] == u'\\' || inPath[0] == u'/');
    return !drive && !rooted;
}

std::u16string FullPath(const std::u16string& inPath)
{
    WCHAR buffer[32768];
    const DWORD length = GetFullPathNameW(inPath.c_str(), 32768, buffer, nullptr);
    return length > 0 && length < 32768 ? std::u16string(buffer, length) : inPath;
}

HINSTANCE Result(INT_PTR inCode, DWORD inError)
{
    SetLastError(inError);
    return reinterpret_cast<HINSTANCE>(inCode);
}

}  // namespace ShellExecuteLocal

std::vector<ShellExecuteRequest> ShellExecuteRequests()
{
    ShellExecuteLocal::Requests& requests = ShellExecuteLocal::TheRequests();
    std::lock_guard<std::mutex> guard(requests.Lock);
    return requests.List;
}

void ClearShellExecuteRequests()
{
    ShellExecuteLocal::Requests& requests = ShellExecuteLocal::TheRequests();
    std::lock_guard<std::mutex> guard(requests.Lock);
    requests.List.clear();
}

}  // namespace Win32Shim

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd)
{
    namespace Local = Win32Shim::ShellExecuteLocal;
    Win32Shim::ShellExecuteRequest request;
    request.Window = hwnd;
    request.Verb = lpOperation ? lpOperation : u"";
    request.File = lpFile ? lpFile : u"";
    request.Parameters = lpParameters ? lpParameters : u"";
    request.Directory = lpDirectory ? lpDirectory : u"";
    request.ShowCommand = nShowCmd;
    if (request.File.empty())
        return Local::Result(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (!Local::IsKnownVerb(request.Verb))
        return Local::Result(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (!Local::IsUrl(request.File)) {
        std::u16string path = request.File;
        if (Local::IsRelative(path) && !request.Directory.empty())
            path = request.Directory + u"\\" + path;
        request.FullPath = Local::FullPath(path);
        if (GetFileAttributesW(request.FullPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return error == ERROR_PATH_NOT_FOUND ? Local::Result(SE_ERR_PNF, error)
                                                 : Local::Result(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        }
    }
    {
        Local::Requests& requests = Local::TheRequests();
        std::lock_guard<std::mutex> guard(requests.Lock);
        requests.List.push_back(request);
    }
    return Local::Result(42, ERROR_SUCCESS);  // any value above 32 means success
}

HWND WINAPI GetDesktopWindow()
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x10010));
}
