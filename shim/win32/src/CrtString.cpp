// _wcsicmp in the "C" locale.
#include "shim/crtstring.h"

namespace Win32Shim {
namespace CrtStringLocal {

int FoldedUnit(WCHAR inUnit)
{
    return inUnit >= u'A' && inUnit <= u'Z' ? inUnit - u'A' + u'a' : inUnit;
}

}  // namespace CrtStringLocal
}  // namespace Win32Shim

int _wcsicmp(const WCHAR* string1, const WCHAR* string2)
{
    namespace Local = Win32Shim::CrtStringLocal;
    for (;; ++string1, ++string2) {
        const int first = Local::FoldedUnit(*string1);
        const int second = Local::FoldedUnit(*string2);
        if (first != second || first == 0)
            return first - second;
    }
}
