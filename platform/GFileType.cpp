#include "platform/GFileType.h"

#include "core/GAutoPtr.h"
#include "core/GStringSupport.h"
#include "io/GLngString.h"
#include "io/GStringPool.h"
#include "io/GUTF8Encoding.h"

const char GFileType::cAnyCode[5] = "????";

GTable<GFileType*> GFileType::sFileTypes;
GDict<GBuffer, GFileType*> GFileType::sExtensions(GDictSlots::cOnFirstSet);
const GFileType* GFileType::sDefault = nullptr;
GFileTypeImp* GFileType::sFileTypeImp = nullptr;

GFileTypeImp::~GFileTypeImp() = default;

namespace {
namespace GFileTypeLocal {

GBuffer AnyCode()
{
    GBuffer code;
    code.SetFromStatic(GFileType::cAnyCode);
    return code;
}

bool IsAnyCode(const GBuffer& inCode)
{
    return inCode == AnyCode();
}

// A code of a kind matches a code asked for when they are equal or either is
// "????".
bool CodesMatch(const GBuffer& inAsked, const GBuffer& inRow)
{
    return IsAnyCode(inAsked) || IsAnyCode(inRow) || inAsked == inRow;
}

bool ExtensionMatches(const GString& inAsked, const GFileType& inRow)
{
    return inAsked.IsEmpty() || inRow.GetExtension() == inAsked;
}

}  // namespace GFileTypeLocal
}  // namespace

GFileType::GFileType(int32_t inDescriptorID, const GString& inDescriptor, const GString& inExtension,
                     const GBuffer& inCreator, const GBuffer& inType, int32_t inUserID)
    : fDescriptorID(inDescriptorID),
      fDescriptor(inDescriptor),
      fExtension(inExtension),
      fCreator(inCreator),
      fType(inType),
      fUserID(inUserID)
{
}

// ---------------------------------------------------------------------------
// Registry

void GFileType::Finalize()
{
    sExtensions.RemoveAll();
    while (!sFileTypes.IsEmpty()) {
        const int32_t last = sFileTypes.GetCount() - 1;
        GFileType* fileType = sFileTypes[last];
        sFileTypes.RemoveAt(last);
        delete fileType;
    }
    sDefault = nullptr;
}

void GFileType::SetFileTypeImp(GFileTypeImp* inImp)
{
    if (inImp == sFileTypeImp)
        return;
    GFileTypeImp* previous = sFileTypeImp;
    sFileTypeImp = inImp;
    delete previous;
}

GBuffer GFileType::GetExtensionKey(const GString& inExtension)
{
    GString lower(inExtension);
    lower.ToLower();
    return lower.GetBuffer(GUTF8Encoding::GetInstance());
}

GFileType* GFileType::Register(GFileType* inFileType)
{
    GAutoPtr<GFileType> owned(inFileType);
    const GBuffer key = GetExtensionKey(inFileType->fExtension);
    sFileTypes.Append(inFileType);
    owned.Release();
    // The first kind registered with an extension keeps it.
    if (!sExtensions.Find(key))
        sExtensions.Set(key, inFileType);
    return inFileType;
}

const GFileType* GFileType::GetFromExtension(const GString& inExtension)
{
    GFileType* const* found = sExtensions.Find(GetExtensionKey(inExtension));
    if (found)
        return *found;

    const GBuffer any = GFileTypeLocal::AnyCode();
    GString description;
    if (sFileTypeImp && !sFileTypeImp->GetDescription(inExtension, description))
        description.Clear();
    return Register(new GFileType(-1, description, inExtension, any, any, 0));
}

const GFileType* GFileType::GetFromCreatorAndType(const GBuffer& inCreator, const GBuffer& inType,
                                                  const GString& inExtension)
{
    namespace L = GFileTypeLocal;
    // Exact pass.
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        const GFileType& row = *sFileTypes[i];
        if (row.fCreator == inCreator && row.fType == inType && L::ExtensionMatches(inExtension, row))
            return &row;
    }
    // Wildcard pass: "????" on either side matches any code, but a kind that
    // names no code at all is no answer to a question about codes.
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        const GFileType& row = *sFileTypes[i];
        if (L::CodesMatch(inCreator, row.fCreator) && L::CodesMatch(inType, row.fType)
            && !(L::IsAnyCode(row.fCreator) && L::IsAnyCode(row.fType)) && L::ExtensionMatches(inExtension, row))
            return &row;
    }

    GString description;
    if (sFileTypeImp
        && !sFileTypeImp->GetDescriptionFromCreatorAndType(CodeToNumber(inCreator), CodeToNumber(inType),
                                                           description))
        description.Clear();
    return Register(new GFileType(-1, description, inExtension, inCreator, inType, 0));
}

const GFileType* GFileType::GetFromCreatorAndType(uint32_t inCreator, uint32_t inType, const GString& inExtension)
{
    return GetFromCreatorAndType(NumberToCode(inCreator), NumberToCode(inType), inExtension);
}

const GFileType* GFileType::GetFromDescriptor(const GString& inDescriptor)
{
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        if (sFileTypes[i]->GetDescriptor() == inDescriptor)
            return sFileTypes[i];
    }
    return nullptr;
}

const GFileType* GFileType::GetFromCreator(const GBuffer& inCreator)
{
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        if (sFileTypes[i]->fCreator == inCreator)
            return sFileTypes[i];
    }
    return nullptr;
}

const GFileType* GFileType::GetFromType(const GBuffer& inType)
{
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        if (sFileTypes[i]->fType == inType)
            return sFileTypes[i];
    }
    return nullptr;
}

const GFileType* GFileType::GetFromUserID(int32_t inUserID)
{
    for (int32_t i = 0; i < sFileTypes.GetCount(); ++i) {
        if (sFileTypes[i]->fUserID == inUserID)
            return sFileTypes[i];
    }
    return nullptr;
}

const GFileType* GFileType::AddFileType(int32_t inDescriptorID, const GString& inExtension, const GBuffer& inCreator,
                                        const GBuffer& inType, int32_t inUserID)
{
    return Register(new GFileType(inDescriptorID, GString(), inExtension, inCreator, inType, inUserID));
}

const GFileType* GFileType::AddFileType(const GString& inDescriptor, const GString& inExtension,
                                        const GBuffer& inCreator, const GBuffer& inType, int32_t inUserID)
{
    return Register(new GFileType(-1, inDescriptor, inExtension, inCreator, inType, inUserID));
}

void GFileType::SetDefault(const GFileType* inFileType)
{
    sDefault = inFileType;
}

const GFileType* GFileType::GetDefault()
{
    if (sDefault)
        return sDefault;
    return sFileTypes.IsEmpty() ? nullptr : sFileTypes[0];
}

// ---------------------------------------------------------------------------
// One kind

const GString& GFileType::GetDescriptor() const
{
    if (fDescriptorID == -1)
        return fDescriptor;
    return GStringPool::GetString(fDescriptorID);
}

void GFileType::GetDescriptor(GString& outDescriptor) const
{
    outDescriptor = GetDescriptor();
}

void GFileType::GetDescriptor(GLngString& outDescriptor) const
{
    if (fDescriptorID == -1)
        outDescriptor = GLngString(fDescriptor);
    else
        outDescriptor = GLngString(fDescriptorID);
}

uint32_t GFileType::CodeToNumber(const GBuffer& inCode)
{
    uint32_t number = 0;
    for (int32_t i = 0; i < 4; ++i) {
        number <<= 8;
        if (i < inCode.GetLength())
            number |= inCode[i];
    }
    return number;
}

GBuffer GFileType::NumberToCode(uint32_t inCode)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(inCode >> 24), static_cast<unsigned char>(inCode >> 16),
                                    static_cast<unsigned char>(inCode >> 8), static_cast<unsigned char>(inCode)};
    return GBuffer(bytes, 4);
}

uint32_t GFileType::GetMacCreator() const
{
    return CodeToNumber(fCreator);
}

uint32_t GFileType::GetMacType() const
{
    return CodeToNumber(fType);
}

bool GFileType::operator==(const GFileType& inOther) const
{
    return fDescriptorID == inOther.fDescriptorID && fDescriptor == inOther.fDescriptor
           && GStringSupport::IsEqualIgnoreCase(fExtension, inOther.fExtension) && fCreator == inOther.fCreator
           && fType == inOther.fType && fUserID == inOther.fUserID;
}
