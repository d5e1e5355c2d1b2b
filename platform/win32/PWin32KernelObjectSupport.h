// What the named mutexes and the memory mappings of the inter-process layer
// share: the system's error texts of their failures and the record of
// failures that destructors cannot throw (the security attributes of the
// objects they create: PWin32KernelObjectSecurity.h). Free of Windows types:
// the neutral facades include it.
#pragma once

#include <cstdint>

#include "core/GString.h"

class GException;

class PWin32KernelObjectSupport {
public:
    // The system's text for the Windows error code (FormatMessageA from the
    // system message table, inserts ignored, language 0x400: neutral with
    // the user's default sublanguage) as a string in the platform encoding;
    // the code in decimal when the system has no text for it.
    static GString GetErrorText(uint32_t inErrorCode);
    // The text of the calling thread's last error.
    static GString GetLastErrorText();

    // Records a failure where nothing can be thrown (destructors): the text
    // goes to the installed error reporter. Never throws.
    static void RecordFailure(const GString& inText) noexcept;
    static void RecordFailure(const GException& inException) noexcept;

    PWin32KernelObjectSupport() = delete;
};
