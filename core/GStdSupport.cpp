#include "core/GStdSupport.h"

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GStringPool.h"
#include "io/GUTF8Encoding.h"

namespace GStdSupport {

GBuffer ToGBuffer(const std::string& inText)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inText.data()), static_cast<int32_t>(inText.size()));
}

std::string ToStdString(const GBuffer& inBytes)
{
    if (inBytes.IsEmpty())
        return std::string();
    return std::string(reinterpret_cast<const char*>(inBytes.GetRawData()), static_cast<size_t>(inBytes.GetLength()));
}

GString ToGString(const std::string& inBytes, const GEncoding* inEncoding)
{
    return GString(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()),
                   inEncoding, true);
}

void ToGString(const std::string& inBytes, const GEncoding* inEncoding, GString& outText)
{
    outText.Set(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()),
                inEncoding, true);
}

std::string ToStdString(const GString& inText, const GEncoding* inEncoding)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, inEncoding);
    return ToStdString(bytes);
}

std::string StringIDToStdString(int32_t inID)
{
    return ToStdString(GStringPool::GetString(inID), GUTF8Encoding::GetInstance());
}

}  // namespace GStdSupport
