// Access to the Shift-JIS encoding (code page 932) of the installed platform
// encoding factory. The encoding itself is a platform encoding; this class
// is only its access point.
#pragma once

class GPlatformEncoding;

class GShiftJISEncoding {
public:
    // The installed factory's GetShiftJISEncoding; null while no factory is
    // installed.
    static GPlatformEncoding* GetInstance();

    GShiftJISEncoding() = delete;
};
