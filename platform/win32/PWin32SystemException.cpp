#include "platform/win32/PWin32SystemException.h"

#include <windows.h>

#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "io/GStringPool.h"
#include "io/GUnicodeEncoding.h"

namespace PWin32SystemExceptionLocal {

const DWORD cEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// The text FormatMessageW allocated, freed with LocalFree when the scope ends.
class SystemText {
public:
    SystemText() : fText(nullptr), fLength(0) {}
    ~SystemText()
    {
        if (fText)
            LocalFree(fText);
    }
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

    // Asks for the system's message of the code in the language; false (and
    // nothing held) when the system has none.
    bool Read(int32_t inCode, DWORD inLanguage)
    {
        LPWSTR text = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(inCode), inLanguage, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        if (length == 0) {
            if (text)
                LocalFree(text);
            return false;
        }
        fText = text;
        fLength = length;
        return true;
    }

    // The text without one final CR LF.
    GString GetText() const
    {
        DWORD length = fLength;
        if (length >= 2 && fText[length - 2] == u'\r' && fText[length - 1] == u'\n')
            length -= 2;
        return GString(reinterpret_cast<const unsigned char*>(fText), static_cast<int32_t>(2 * length),
                       GUnicodeEncoding::GetInstance());
    }

private:
    LPWSTR fText;
    DWORD fLength;
};

}  // namespace PWin32SystemExceptionLocal

PWin32SystemException::PWin32SystemException(int32_t inErrorCode)
    : GException(GMessageIDs::cWin32SystemError), fErrorCode(inErrorCode)
{
}

PWin32SystemException::PWin32SystemException(const PWin32SystemException& inOther)
    : GException(inOther), fErrorCode(inOther.fErrorCode)
{
}

PWin32SystemException& PWin32SystemException::operator=(const PWin32SystemException& inOther)
{
    GException::operator=(inOther);
    fErrorCode = inOther.fErrorCode;
    return *this;
}

PWin32SystemException::~PWin32SystemException() = default;

GLngString PWin32SystemException::GetLngDescription() const
{
    return GetSystemText(fErrorCode);
}

GLngString PWin32SystemException::GetSystemText(int32_t inErrorCode)
{
    namespace L = PWin32SystemExceptionLocal;
    GString language;
    GStringPool::GetLanguage(language);
    L::SystemText text;
    bool found = false;
    if (language == GString("enUS"))
        found = text.Read(inErrorCode, L::cEnglishUS);
    if (!found)
        found = text.Read(inErrorCode, LANG_USER_DEFAULT);
    if (!found)
        found = text.Read(inErrorCode, LANG_SYSTEM_DEFAULT);
    if (found)
        return GLngString(text.GetText());
    const uint32_t failure = GetLastError();
    GString message("Get system error string for error code %1 failed with error code %2");
    message.SubstituteParams(GString(inErrorCode), GString(failure));
    return GLngString(message);
}

void PWin32SystemException::CheckForErrors(int32_t inResult)
{
    if (inResult != 0)
        return;
    const DWORD error = GetLastError();
    if (error != 0)
        throw PWin32SystemException(static_cast<int32_t>(error));
}

void PWin32SystemException::CheckHandle(void* inHandle)
{
    if (inHandle != nullptr && inHandle != INVALID_HANDLE_VALUE)
        return;
    const DWORD error = GetLastError();
    if (error != 0)
        throw PWin32SystemException(static_cast<int32_t>(error));
}

bool PWin32SystemException::IsOutOfMemoryCode(uint32_t inErrorCode)
{
    return inErrorCode == ERROR_NOT_ENOUGH_MEMORY || inErrorCode == ERROR_OUTOFMEMORY;
}

void PWin32SystemException::ThrowIfOutOfMemory(uint32_t inErrorCode)
{
    if (IsOutOfMemoryCode(inErrorCode))
        throw GMemoryException();
}

void PWin32SystemException::RethrowUnder(const GPathName& inPath)
{
    try {
        throw;
    } catch (const PWin32SystemException& exception) {
        GExceptionLocation location(inPath);
        throw PWin32SystemException(exception.GetSystemErrorCode());
    }
}
