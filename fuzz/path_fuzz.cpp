// Path texts: a path is made from any text or refused with the framework's
// exception, and a path equals the path rebuilt from its own text.
#include "core/GException.h"
#include "fuzz/FuzzSupport.h"
#include "platform/GPathName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    InstallProgramEncodings();
    try {
        const GPathName path(UTF8Text(inData, inSize));
        const GPathName again(path.GetPortablePath());
        Require(UTF8Of(again.GetPortablePath()) == UTF8Of(path.GetPortablePath()));
        path.GetLeaf();
        path.GetBranch();
        path.GetRootPath();
        path.GetRelativePath();
        GPathName joined(path);
        joined /= GPathName("x");
    } catch (const GException&) {
    }
    return 0;
}
