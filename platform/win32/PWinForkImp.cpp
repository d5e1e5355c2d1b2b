#include "platform/win32/PWinForkImp.h"

#include "core/GBuffer.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWinForkInStream.h"
#include "platform/win32/PWinForkOutStream.h"

const char* const PWinForkImp::cForkNameKey = "ForkName";

PWinForkImp::PWinForkImp() {}

PWinForkImp::PWinForkImp(const PWinForkImp& inOther) : fForkName(inOther.fForkName) {}

PWinForkImp& PWinForkImp::operator=(const PWinForkImp& inOther)
{
    fForkName = inOther.fForkName;
    return *this;
}

PWinForkImp::~PWinForkImp() {}

void PWinForkImp::SetForkName(const GString& inForkName)
{
    fForkName = inForkName;
}

const GString& PWinForkImp::GetForkName() const
{
    return fForkName;
}

bool PWinForkImp::operator==(const PWinForkImp& inOther) const
{
    return fForkName == inOther.fForkName;
}

GInStream* PWinForkImp::CreateInStream(const GPathName& inFile) const
{
    return new PWinForkInStream(inFile, fForkName);
}

GOutStream* PWinForkImp::CreateOutStream(const GPathName& inFile) const
{
    return new PWinForkOutStream(inFile, fForkName);
}

void PWinForkImp::GetParams(GDict<GString, GString>& outParams) const
{
    outParams.Set(GString(cForkNameKey), fForkName);
}

void PWinForkImp::SetParams(const GDict<GString, GString>& inParams)
{
    inParams.Get(GString(cForkNameKey), fForkName);
}

std::u16string PWinForkImp::GetSystemName(const GPathName& inFile, const GString& inForkName)
{
    std::u16string name = PWin32PathNameText::GetUnits(inFile.GetWin32APIPathString());
    if (inForkName.GetEncoding().Get() == GUnicodeEncoding::GetInstance()) {
        // A name as the system listed it: its exact units (a conversion
        // would compose them, and the system compares stream names unit by
        // unit).
        const GBuffer& units = inForkName.GetEncodedBuffer();
        for (int32_t i = 0; i < units.GetLength() / 2; ++i)
            name += static_cast<char16_t>(units.GetWordAt(i));
    } else {
        name += PWin32PathNameText::GetUnits(inForkName);
    }
    return name;
}
