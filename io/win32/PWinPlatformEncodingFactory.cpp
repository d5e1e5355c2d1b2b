#include "io/win32/PWinPlatformEncodingFactory.h"

#include <windows.h>

#include <cstdlib>

#include "io/win32/PWinPlatformEncoding.h"

namespace {
namespace PWinPlatformEncodingFactoryLocal {

constexpr int32_t cShiftJISCodePage = 932;
// The query's buffer: ample for any code-page number.
constexpr int cCodePageTextLength = 20;

}  // namespace PWinPlatformEncodingFactoryLocal
}  // namespace

PWinPlatformEncodingFactory::PWinPlatformEncodingFactory() : fSystemCodePage(-1)
{
}

PWinPlatformEncodingFactory::~PWinPlatformEncodingFactory()
{
    fSystemEncoding.Reset();
    fShiftJISEncoding.Reset();
    GDictIterator<int32_t, GPlatformEncoding*> it(fEncodings);
    while (it.Next())
        it.GetValue()->Release();
}

// The system default locale's ANSI code page as an unsigned decimal number.
// When the query fails or gives no number, the system's ANSI code page
// (GetACP) stands in, so the platform encoding is always a real code page.
int32_t PWinPlatformEncodingFactory::ReadSystemCodePage()
{
    namespace L = PWinPlatformEncodingFactoryLocal;
    char text[L::cCodePageTextLength] = {};
    const int length =
        GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_IDEFAULTANSICODEPAGE, text, L::cCodePageTextLength);
    if (length > 0) {
        char* end = nullptr;
        const unsigned long codePage = std::strtoul(text, &end, 10);
        if (end != text && codePage != 0)
            return static_cast<int32_t>(codePage);
    }
    return static_cast<int32_t>(GetACP());
}

GPlatformEncoding* PWinPlatformEncodingFactory::GetPlatformEncoding()
{
    GMutexLocker locker(fLock);
    if (fSystemEncoding.IsNull()) {
        if (fSystemCodePage == -1)
            fSystemCodePage = ReadSystemCodePage();
        fSystemEncoding = GetEncodingForCodePageLocked(fSystemCodePage);
    }
    return fSystemEncoding.Get();
}

GPlatformEncoding* PWinPlatformEncodingFactory::GetShiftJISEncoding()
{
    GMutexLocker locker(fLock);
    if (fShiftJISEncoding.IsNull())
        fShiftJISEncoding = GetEncodingForCodePageLocked(PWinPlatformEncodingFactoryLocal::cShiftJISCodePage);
    return fShiftJISEncoding.Get();
}

GPlatformEncoding* PWinPlatformEncodingFactory::GetEncodingForCodePage(int32_t inCodePage)
{
    GMutexLocker locker(fLock);
    return GetEncodingForCodePageLocked(inCodePage);
}

GPlatformEncoding* PWinPlatformEncodingFactory::GetEncodingForCodePageLocked(int32_t inCodePage)
{
    GPlatformEncoding* encoding = nullptr;
    if (fEncodings.Get(inCodePage, encoding))
        return encoding;
    GSharedObject<GPlatformEncoding> made(new PWinPlatformEncoding(inCodePage));
    fEncodings.Set(inCodePage, made.Get());
    // The cache's reference, taken once the entry stands.
    made->Acquire();
    return made.Get();
}
