/*
 * Forwards the SDK's free functions to the host services object held in HostConnection::sHost.
 * Each call fetches the pointer anew, so Connect and Disconnect take effect from the next call on.
 * Results pass through unchanged: no reference is added or released here, and the caller's duties
 * are those the host's service sets.
 */
#include "shim/host/HostServices.h"

// Not owned: Disconnect merely clears it, so the host object must stay alive while connected.
// Until Connect runs, the functions below give their fallback answers.
IHostServices* HostConnection::sHost = nullptr;

ISession* GetExecutionContextSession()
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->GetExecutionContextSession() : nullptr;
}

IPMUnknown* QueryPreferences(PMIID inInterface, IActiveContext* inContext)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->QueryPreferences(inInterface, inContext) : nullptr;
}

IDataBase* GetObjectModelInstance()
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->GetObjectModelInstance() : nullptr;
}

IPMUnknown* CreateObject(IDataBase* inDataBase, ClassID inClass, PMIID inInterface)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->CreateObject(inDataBase, inClass, inInterface) : nullptr;
}

IDataBase* GetDataBase(const IPMUnknown* inObject)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->GetDataBase(inObject) : nullptr;
}

// Null also results when no host is connected, so callers must test it before using the utility.
IPMUnknown* UtilsBoss::QueryUtils(PMIID inInterface)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->QueryUtils(inInterface) : nullptr;
}

int16_t CAlert::ModalAlert(const PMString& inText, const PMString& inButton1, const PMString& inButton2,
                           const PMString& inButton3, int16_t inDefaultButton, int16_t inCancelButton)
{
    IHostServices* host = HostConnection::GetHost();
    // A 0 from the fallback means that no alert was shown.
    return host ? host->ModalAlert(inText, inButton1, inButton2, inButton3, inDefaultButton, inCancelButton) : 0;
}

ICommand* CmdUtils::CreateCommand(ClassID inCommand)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->CreateCommand(inCommand) : nullptr;
}

ErrCode CmdUtils::ProcessCommand(ICommand* inCommand)
{
    IHostServices* host = HostConnection::GetHost();
    // Error codes use 0 for success, so a fallback of 0 would report a command as processed that
    // never ran.
    return host ? host->ProcessCommand(inCommand) : kFailure;
}

IPMStream* CreatePointerReadStream(const void* inBytes, int32_t inLength)
{
    IHostServices* host = HostConnection::GetHost();
    return host ? host->CreatePointerReadStream(inBytes, inLength) : nullptr;
}
