// The source of the platform encodings: an abstract factory installed once
// per process by the platform layer's start-up and removed by its shut-down.
#pragma once

class GPlatformEncoding;

class GPlatformEncodingFactory {
public:
    // The encoding of the system's default ANSI code page.
    virtual GPlatformEncoding* GetPlatformEncoding() = 0;
    // The encoding of code page 932 (Shift-JIS).
    virtual GPlatformEncoding* GetShiftJISEncoding() = 0;
    virtual ~GPlatformEncodingFactory();

    // Deletes the factory installed before (unless it is the one given) and
    // keeps the given one, which it then owns; null removes the factory.
    // Never throws.
    static void SetInstance(GPlatformEncodingFactory* inFactory) noexcept;
    // The installed factory; null when none is installed.
    static GPlatformEncodingFactory* GetInstance();

protected:
    GPlatformEncodingFactory() = default;
    GPlatformEncodingFactory(const GPlatformEncodingFactory&) = delete;
    GPlatformEncodingFactory& operator=(const GPlatformEncodingFactory&) = delete;

private:
    // Owned, not reference-counted.
    static GPlatformEncodingFactory* sPlatformEncodingFactory;
};
