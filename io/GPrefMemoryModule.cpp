/*
 * Moves whole dictionaries between the live groups and fSavedGroups by assignment, without going
 * through Set, so the dirty flag changes only where it is set by hand.
 */
#include "io/GPrefMemoryModule.h"

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GMemoryOutStream.h"
#include "io/GUnicodeEncoding.h"

GPrefMemoryModule::GPrefMemoryModule() : GPrefModule(nullptr), fSavedGroups(cDictSize)
{
    GetGroups() = fSavedGroups;
}

GPrefMemoryModule::GPrefMemoryModule(const GString& inText) : GPrefModule(nullptr), fSavedGroups(cDictSize)
{
    // A throw from the read leaves the constructor, so no half-read module comes into being.
    if (!inText.IsEmpty()) {
        ReadPrefsDataFromText(inText.GetEncodedBuffer(), inText.GetEncoding().Get(), fSavedGroups);
    }
    GetGroups() = fSavedGroups;
}

GPrefMemoryModule::~GPrefMemoryModule() = default;

void GPrefMemoryModule::GetPrefsData(GString& outText) const
{
    GBuffer bytes;
    {
        GMemoryOutStream stream(bytes);
        GetPrefsDataToStream(stream, GUnicodeEncoding::GetInstance());
    }
    // The decoding names the same encoding the stream was written in; the two must change
    // together.
    outText.Set(bytes, GUnicodeEncoding::GetInstance(), false);
}

void GPrefMemoryModule::ReadDict()
{
    GetGroups() = fSavedGroups;
    SetDirty(false);
}

void GPrefMemoryModule::WriteDict()
{
    if (!IsDirty())
        return;
    fSavedGroups = GetGroups();
    SetDirty(false);
}
