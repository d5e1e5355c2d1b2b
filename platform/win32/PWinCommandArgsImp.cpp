#include "platform/win32/PWinCommandArgsImp.h"

#include <windows.h>
#include <shellapi.h>

#include "io/GUnicodeEncoding.h"

namespace {
namespace PWinCommandArgsImpLocal {

// A NUL-terminated UTF-16 text as a string of exactly its units; null is
// the empty text.
GString MakeArgument(const unsigned short* inText)
{
    int32_t length = 0;
    if (inText) {
        while (inText[length] != 0)
            ++length;
    }
    return GString(reinterpret_cast<const unsigned char*>(inText), 2 * length, GUnicodeEncoding::GetInstance(),
                   false);
}

// Releases the block CommandLineToArgvW returns.
class ArgumentBlock {
public:
    explicit ArgumentBlock(LPWSTR* inBlock) : fBlock(inBlock) {}
    ~ArgumentBlock()
    {
        if (fBlock)
            LocalFree(fBlock);
    }
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;

private:
    LPWSTR* fBlock;
};

}  // namespace PWinCommandArgsImpLocal
}  // namespace

PWinCommandArgsImp::PWinCommandArgsImp(int, const char**)
{
    ReadCommandLine(fArgs);
    ProcessArgs();
}

void PWinCommandArgsImp::ReadCommandLine(GTable<GString>& outArguments)
{
    namespace L = PWinCommandArgsImpLocal;
    outArguments.RemoveAll();
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    L::ArgumentBlock release(arguments);
    if (arguments) {
        for (int i = 0; i < count; ++i)
            outArguments.Append(L::MakeArgument(reinterpret_cast<const unsigned short*>(arguments[i])));
    }
}

PWinCommandArgsImp::PWinCommandArgsImp(int inCount, const unsigned short** inArguments)
{
    if (inArguments) {
        for (int i = 0; i < inCount; ++i)
            fArgs.Append(PWinCommandArgsImpLocal::MakeArgument(inArguments[i]));
    }
    ProcessArgs();
}
