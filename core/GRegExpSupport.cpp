#include "core/GRegExpSupport.h"

#include <boost/regex.hpp>

#include <string>

#include "core/GBuffer.h"
#include "core/GStdSupport.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GUTF8Encoding.h"

namespace {
namespace GRegExpSupportLocal {

boost::regex MakePattern(const char* inPattern, bool inIgnoreCase = false)
{
    boost::regex::flag_type flags = boost::regex::perl;
    if (inIgnoreCase)
        flags |= boost::regex::icase;
    return boost::regex(inPattern != nullptr ? inPattern : "", flags);
}

const char* CString(const GBuffer& inBuffer)
{
    return reinterpret_cast<const char*>(inBuffer.GetPtr());
}

// The captures of a match of UTF-8 text as GStrings.
void AppendCaptures(const boost::smatch& inMatch, GTable<GString>& outCaptures)
{
    const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
    for (size_t i = 0; i < inMatch.size(); ++i)
        outCaptures.Append(GStdSupport::ToGString(inMatch[i].str(), utf8));
}

}  // namespace GRegExpSupportLocal
}  // namespace

namespace GRegExpSupport {

bool Match(const GBuffer& inText, const GBuffer& inPattern, bool inIgnoreCase)
{
    namespace L = GRegExpSupportLocal;
    const boost::regex pattern = L::MakePattern(L::CString(inPattern), inIgnoreCase);
    return boost::regex_match(L::CString(inText), pattern);
}

bool Search(const GBuffer& inText, const GBuffer& inPattern, bool inIgnoreCase)
{
    namespace L = GRegExpSupportLocal;
    const boost::regex pattern = L::MakePattern(L::CString(inPattern), inIgnoreCase);
    return boost::regex_search(L::CString(inText), pattern);
}

GBuffer Replace(const GBuffer& inText, const GBuffer& inPattern, const GBuffer& inFormat)
{
    namespace L = GRegExpSupportLocal;
    const boost::regex pattern = L::MakePattern(L::CString(inPattern));
    const std::string text(L::CString(inText));
    const std::string format(L::CString(inFormat));
    const std::string result =
        boost::regex_replace(text, pattern, format, boost::match_default | boost::format_default | boost::match_not_null);
    return GStdSupport::ToGBuffer(result);
}

bool Match(const GString& inText, const char* inPattern, GTable<GString>& outCaptures)
{
    namespace L = GRegExpSupportLocal;
    outCaptures.RemoveAll();
    const boost::regex pattern = L::MakePattern(inPattern);
    const std::string text = GStdSupport::ToStdString(inText, GUTF8Encoding::GetInstance());
    boost::smatch match;
    if (!boost::regex_match(text, match, pattern))
        return false;
    L::AppendCaptures(match, outCaptures);
    return true;
}

bool Search(const GString& inText, const char* inPattern, GTable<GString>& outCaptures)
{
    namespace L = GRegExpSupportLocal;
    outCaptures.RemoveAll();
    const boost::regex pattern = L::MakePattern(inPattern);
    const std::string text = GStdSupport::ToStdString(inText, GUTF8Encoding::GetInstance());
    boost::smatch match;
    if (!boost::regex_search(text, match, pattern))
        return false;
    L::AppendCaptures(match, outCaptures);
    return true;
}

bool Search(const GBuffer& inText, const char* inPattern, GTable<GBuffer>& outCaptures)
{
    namespace L = GRegExpSupportLocal;
    outCaptures.RemoveAll();
    const boost::regex pattern = L::MakePattern(inPattern);
    const char* begin = L::CString(inText);
    const char* end = begin + inText.GetLength();
    boost::cmatch match;
    if (!boost::regex_search(begin, end, match, pattern))
        return false;
    for (size_t i = 0; i < match.size(); ++i) {
        const int32_t length = static_cast<int32_t>(match[i].length());
        if (match[i].matched && length > 0)
            outCaptures.Append(GBuffer(reinterpret_cast<const unsigned char*>(match[i].first), length));
        else
            outCaptures.Append(GBuffer());
    }
    return true;
}

}  // namespace GRegExpSupport
