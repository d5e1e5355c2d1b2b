// GExternalProcessImp: the platform's work behind GExternalProcess, whose
// operations it implements with the same arguments and results.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GExternalProcess.h"

class GPathName;

class GExternalProcessImp {
public:
    virtual ~GExternalProcessImp();

    virtual bool Run(const GPathName& inExecutable, const GTable<GString>& inArguments, bool inShowWindow,
                     bool inArgumentsQuoted, const GPathName& inWorkingFolder) = 0;
    virtual bool IsRunning() = 0;
    virtual int32_t GetReturnValue() = 0;
    virtual bool SetPriority(GExternalProcess::Priority inPriority) = 0;
    virtual bool TerminateProcess() = 0;
    virtual void DetachProcess() = 0;
    virtual int32_t GetProcessID() = 0;
    virtual GTable<int32_t> GetChildProcessIDs() = 0;
};
