#include "platform/GShMemID.h"

#include "core/GASCIIEncoding.h"
#include "core/GDict.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"

namespace GShMemIDLocal {

const char* const cPrefixes[] = {"OrvDef", "OrvMtx", "OrvShD", "OrvShL"};

// The special identifiers; made by the first Initialize, deleted by Finalize
// (so nothing is allocated while the library loads).
GDict<int32_t, GShMemID>* sSpecialIDs = nullptr;

bool IsIDCharacter(unsigned char inByte)
{
    return (inByte >= 'A' && inByte <= 'Z') || (inByte >= 'a' && inByte <= 'z') || (inByte >= '0' && inByte <= '9') ||
        inByte == '_';
}

}  // namespace GShMemIDLocal

const char* GIPPrefix::GetPrefix(ID inID)
{
    const int32_t index = static_cast<int32_t>(inID);
    if (index < 0 || index > 3)
        return "";
    return GShMemIDLocal::cPrefixes[index];
}

GShMemID::GShMemID(const char* inText)
{
    CheckAndInitialize(inText);
}

GShMemID::GShMemID(const GBuffer& inText)
{
    CheckAndInitialize(static_cast<const char*>(inText));
}

GShMemID::GShMemID(const GString& inText)
{
    // A character outside ASCII would come back as the default character:
    // the round trip must give the same text.
    const GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    GBuffer bytes;
    inText.GetBuffer(bytes, ascii);
    if (!(GString(bytes, ascii) == inText))
        throw GSimpleException(GMessageIDs::cInvalidSharedMemoryID);
    CheckAndInitialize(static_cast<const char*>(bytes));
}

GShMemID& GShMemID::operator+=(const GShMemID& inOther)
{
    fID += inOther.fID;
    return *this;
}

GShMemID operator+(const GShMemID& inLeft, const GShMemID& inRight)
{
    GBuffer joined(inLeft.fID);
    joined += inRight.fID;
    GShMemID result;
    result.CheckAndInitialize(static_cast<const char*>(joined));
    return result;
}

void GShMemID::CheckAndInitialize(const char* inText)
{
    if (!inText || !*inText)
        return;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(inText); *byte; ++byte) {
        if (!GShMemIDLocal::IsIDCharacter(*byte))
            throw GSimpleException(GMessageIDs::cInvalidSharedMemoryID);
    }
    fID = inText;
}

void GShMemID::Initialize()
{
    using GShMemIDLocal::sSpecialIDs;
    if (!sSpecialIDs)
        sSpecialIDs = new GDict<int32_t, GShMemID>;
    const GShMemID g("G");
    sSpecialIDs->Set(cIDP, GShMemID("P"));
    sSpecialIDs->Set(cIDG, g);
    sSpecialIDs->Set(cIDM, GShMemID("M"));
    sSpecialIDs->Set(cIDMQ, GShMemID("MQ"));
    sSpecialIDs->Set(cIDPS, GShMemID("PS"));
    sSpecialIDs->Set(cIDGIPC, g + GShMemID("IPC"));
    sSpecialIDs->Set(cIDGIPCTest, g + GShMemID("IPCTest"));
}

void GShMemID::Finalize()
{
    using GShMemIDLocal::sSpecialIDs;
    delete sSpecialIDs;
    sSpecialIDs = nullptr;
}

const GShMemID& GShMemID::GetSpecialID(int32_t inNumber)
{
    static const GShMemID sEmptyID;
    if (GShMemIDLocal::sSpecialIDs) {
        if (const GShMemID* found = GShMemIDLocal::sSpecialIDs->Find(inNumber))
            return *found;
    }
    return sEmptyID;
}
