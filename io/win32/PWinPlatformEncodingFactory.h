// The Windows platform encoding factory: one PWinPlatformEncoding per code
// page, made on first request and cached; the system's default ANSI code page
// is read once per factory (a change of the system setting while the program
// runs is not seen).
//
// The factory holds one reference to every encoding it made; they live as
// long as the factory (longer when a string still holds one). Lazy creation
// and the cache are guarded by the factory's lock, so threads may ask for
// encodings at the same time.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GSharedObject.h"
#include "io/GPlatformEncoding.h"
#include "io/GPlatformEncodingFactory.h"
#include "platform/GMutexLocker.h"

class PWinPlatformEncodingFactory : public GPlatformEncodingFactory {
public:
    // An empty cache; neither the system code page nor an encoding is read
    // or made yet.
    PWinPlatformEncodingFactory();
    // Releases the held system and Shift-JIS encodings and every cached one.
    ~PWinPlatformEncodingFactory() override;

    // The encoding of the system default locale's ANSI code page
    // (LOCALE_IDEFAULTANSICODEPAGE of GetSystemDefaultLCID), read at the
    // first call and kept.
    GPlatformEncoding* GetPlatformEncoding() override;
    // The encoding of code page 932, made at the first call and kept.
    GPlatformEncoding* GetShiftJISEncoding() override;
    // The cached encoding of the code page, or a new one entered into the
    // cache.
    GPlatformEncoding* GetEncodingForCodePage(int32_t inCodePage);

private:
    GPlatformEncoding* GetEncodingForCodePageLocked(int32_t inCodePage);
    static int32_t ReadSystemCodePage();

    GMutex fLock;
    // Code page to encoding; each entry holds one reference.
    GDict<int32_t, GPlatformEncoding*> fEncodings;
    GSharedObject<GPlatformEncoding> fShiftJISEncoding;
    // -1 until first asked.
    int32_t fSystemCodePage;
    GSharedObject<GPlatformEncoding> fSystemEncoding;
};
