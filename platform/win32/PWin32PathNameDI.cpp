// The device-independent path form: the volume is the first slash-separated
// part ('/C/dir/file' for 'C:/dir/file', '/srv/share' for '//srv/share').
#include "core/GString.h"
#include "platform/win32/PWin32PathNameImp.h"
#include "platform/win32/PWin32PathNameText.h"

void PWin32PathNameImp::ConvertPortableToDISpec(const GString& inPortable, GString& outDI)
{
    namespace T = PWin32PathNameText;
    const std::u16string text = T::GetUnits(inPortable);
    std::u16string result;
    if (text.empty())
        result = u"./";
    else if (text == u"..")
        result = u"../";
    else if (text.size() >= 2 && text[1] == u':')
        result = u"/" + text.substr(0, 1) + text.substr(2);  // a drive: 'C:/dir' gives '/C/dir'
    else if (text[0] != u'/')
        result = text;  // relative
    else if (text.size() >= 2 && text[1] == u'/')
        result = text.substr(1);  // a server: '//srv/share' gives '/srv/share'
    else
        result = u"/" + text;  // rooted without volume: "/a" gives "//a"
    outDI = T::MakeUnicodeString(result);
}

void PWin32PathNameImp::ConvertDISpecToPortable(const GString& inDI, GString& outPortable)
{
    namespace T = PWin32PathNameText;
    const std::u16string text = T::GetUnits(inDI);
    std::u16string result = text;
    if (!text.empty() && text[0] == u'/') {
        if (text.size() >= 2 && text[1] == u'/') {
            // Rooted without volume ("//a" gives "/a", "//" gives "/"). Tested
            // before the drive form so that the root alone does not become a
            // drive named '/'.
            result = text.substr(1);
        } else if (text.size() == 2 || (text.size() >= 3 && text[2] == u'/')) {
            result = text.substr(1, 1) + u":" + text.substr(2);  // '/C/dir' gives 'C:/dir'
        } else {
            result = u"/" + text;  // a server: '/srv/share' gives '//srv/share', "/" gives "//"
        }
    } else if (text == u"./") {
        result.clear();
    } else if (text == u"../") {
        result = u"..";
    }
    outPortable = T::MakeUnicodeString(result);
}
