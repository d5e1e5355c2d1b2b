// Conversions between the host's strings and files and the framework's text
// and paths, and the plug-in support module with its string table.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "platform/GPathName.h"
#include "shim/host/IDFile.h"

// The host string's UTF-16 units as a text in the Unicode encoding.
void PMStringToGString(const PMString& inText, GString& outText);
// The text's UTF-8 bytes read into a host string through a host stream, so
// every character survives; the host string is marked not translatable.
void GStringToPMString(const GString& inText, PMString& outText);
// A host file object of the path's native form.
void GPathNameToIDFile(IDFile& outFile, const GPathName& inPath);

// The support module: reference counted; the first Initialize starts the
// framework core and registers the module's English texts, the last Finalize
// ends the core. Finalize without a matching Initialize does nothing.
class GIDDQPSupportLayer {
public:
    static void Initialize();
    static void Finalize();
    static int32_t GetInitializeCount() { return sInitialized; }

private:
    static int32_t sInitialized;
};
