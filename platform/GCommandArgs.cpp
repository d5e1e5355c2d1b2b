#include "platform/GCommandArgs.h"

#include "platform/GCommandArgsImp.h"
#include "platform/win32/PWinCommandArgsImp.h"

GCommandArgsImp::GCommandArgsImp() {}

GCommandArgsImp::~GCommandArgsImp() {}

void GCommandArgsImp::ProcessArgs()
{
    for (int32_t i = fArgs.GetCount() - 1; i >= 0; --i) {
        GString& argument = fArgs[i];
        if (argument.IsEmpty()) {
            fArgs.RemoveAt(i);
            continue;
        }
        const int32_t length = argument.GetLength();
        if (length > 2 && argument[0] == '"') {
            argument.Remove(length - 1, 1);
            argument.Remove(0, 1);
        }
    }
}

GCommandArgs::GCommandArgs(int inCount, const char** inArguments)
    : fImp(new PWinCommandArgsImp(inCount, inArguments))
{
}

GCommandArgs::GCommandArgs(int inCount, const unsigned short** inArguments)
    : fImp(new PWinCommandArgsImp(inCount, inArguments))
{
}

GCommandArgs::~GCommandArgs()
{
    delete fImp;
}

const GTable<GString>& GCommandArgs::Get() const
{
    return fImp->Get();
}

void GCommandArgs::GetUncleaned(GTable<GString>& outArguments)
{
    PWinCommandArgsImp::ReadCommandLine(outArguments);
}
