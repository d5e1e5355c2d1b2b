/*
 * Carries text and paths across the border between host and framework, and counts the users of the
 * support module. Text comes in from the host as UTF-16 and goes out as UTF-8; paths go out
 * through the same text conversion. The conversions use the framework's encodings, while the
 * module's counter decides when the framework core starts and ends.
 */
#include "plugin/host/GIDDQPHostSupport.h"

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GStringPoolSupport.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

void PMStringToGString(const PMString& inText, GString& outText)
{
    // The length is passed in bytes, not units: three units make 6.
    const std::u16string& units = inText.Units();
    // The Unicode encoding is UTF-16 in the machine's order, as the units are.
    outText = GString(reinterpret_cast<const unsigned char*>(units.data()),
                      static_cast<int32_t>(units.size() * sizeof(char16_t)), GUnicodeEncoding::GetInstance(), false);
}

void GStringToPMString(const GString& inText, PMString& outText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    const char* data = reinterpret_cast<const char*>(bytes.GetPtr());
    // This first value stands if the host gives no stream; otherwise the stream read below fills
    // the string again.
    outText = PMString(data, bytes.GetLength());
    InterfacePtr<IPMStream> stream(CreatePointerReadStream(data, bytes.GetLength()));
    if (stream)
        outText.ReadPlatformWriteUnicode(stream.get(), kEncodingUTF8, kTrue);
    // Set last, after the steps that fill the string, so that they cannot undo it.
    outText.SetTranslatable(kFalse);
}

void GPathNameToIDFile(IDFile& outFile, const GPathName& inPath)
{
    PMString path;
    GStringToPMString(inPath.GetNativePathString(), path);
    outFile = IDFile(path);
}

// ---- The support module ---------------------------------------------------------

int32_t GIDDQPSupportLayer::sInitialized = 0;

namespace {

const GStringPoolDataStruct cSupportStrings[] = {
    {30050000, "Could not create the semaphore (common resources lock)"},
    {30050001, "Could not lock the semaphore"},
    {30050002, "Could not unlock the semaphore"},
    {30050003, "Named semaphore already exist but could not unlink"},
};

}  // namespace

void GIDDQPSupportLayer::Initialize()
{
    // The count rises on every call, but only the call that finds 0 goes on.
    if (sInitialized++ > 0)
        return;
    GBasicFrameworkCoreLayer::Initialize();
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cSupportStrings,
                                          sizeof(cSupportStrings) / sizeof(cSupportStrings[0]), false);
}

void GIDDQPSupportLayer::Finalize()
{
    if (sInitialized <= 0)
        return;
    // After two Initialize calls the first Finalize takes the count from 2 to 1 and leaves the
    // core running; the second reaches 0 and ends it.
    if (--sInitialized == 0)
        GBasicFrameworkCoreLayer::Finalize();  // the string table stays registered
}
