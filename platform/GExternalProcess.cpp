#include "platform/GExternalProcess.h"

#include "platform/GExternalProcessImp.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinExternalProcessImp.h"

GExternalProcessImp::~GExternalProcessImp() {}

GExternalProcess::GExternalProcess() : fImp(new PWinExternalProcessImp) {}

GExternalProcess::GExternalProcess(int32_t inProcessID) : fImp(new PWinExternalProcessImp(inProcessID)) {}

GExternalProcess::~GExternalProcess()
{
    delete fImp;
}

bool GExternalProcess::Run(const GPathName& inExecutable, const GTable<GString>& inArguments, bool inShowWindow,
                           bool inArgumentsQuoted, const GPathName& inWorkingFolder)
{
    return fImp->Run(inExecutable, inArguments, inShowWindow, inArgumentsQuoted, inWorkingFolder);
}

bool GExternalProcess::IsRunning()
{
    return fImp->IsRunning();
}

int32_t GExternalProcess::GetReturnValue()
{
    return fImp->GetReturnValue();
}

bool GExternalProcess::SetPriority(Priority inPriority)
{
    return fImp->SetPriority(inPriority);
}

bool GExternalProcess::TerminateProcess()
{
    return fImp->TerminateProcess();
}

void GExternalProcess::DetachProcess()
{
    fImp->DetachProcess();
}

int32_t GExternalProcess::GetProcessID()
{
    return fImp->GetProcessID();
}

GTable<int32_t> GExternalProcess::GetChildProcessIDs()
{
    return fImp->GetChildProcessIDs();
}
