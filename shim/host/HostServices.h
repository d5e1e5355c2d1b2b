// The host's services behind the SDK's free functions.
//
// A plug-in calls the host through free functions (GetExecutionContextSession,
// UtilsBoss::QueryUtils, CAlert::ModalAlert, ...). On the real platform these
// are imports from the host's libraries; in this layer the host hands its
// services to the SDK code inside the plug-in when it connects the plug-in
// (IPlugIn::Connect), and the free functions forward to them. Without a
// connected host they answer null, 0 or kFailure.
#pragma once

#include "shim/host/HostInterfaces.h"

class IHostServices {
public:
    virtual ISession* GetExecutionContextSession() = 0;  // borrowed
    virtual IPMUnknown* QueryUtils(PMIID inInterface) = 0;
    virtual int16_t ModalAlert(const PMString& inText, const PMString& inButton1, const PMString& inButton2,
                               const PMString& inButton3, int16_t inDefaultButton, int16_t inCancelButton) = 0;
    virtual IPMUnknown* QueryPreferences(PMIID inInterface, IActiveContext* inContext) = 0;
    // A reader over the caller's bytes, which must outlive it.
    virtual IPMStream* CreatePointerReadStream(const void* inBytes, int32_t inLength) = 0;
    virtual ICommand* CreateCommand(ClassID inCommand) = 0;
    virtual ErrCode ProcessCommand(ICommand* inCommand) = 0;
    virtual IDataBase* GetObjectModelInstance() = 0;
    virtual IPMUnknown* CreateObject(IDataBase* inDataBase, ClassID inClass, PMIID inInterface) = 0;
    virtual IDataBase* GetDataBase(const IPMUnknown* inObject) = 0;

protected:
    virtual ~IHostServices() = default;
};

// The connection of the SDK code in this module to its host.
class HostConnection {
public:
    static void Connect(IHostServices* inHost) { sHost = inHost; }
    static void Disconnect() { sHost = nullptr; }
    static IHostServices* GetHost() { return sHost; }

private:
    static IHostServices* sHost;
};

// ---- The SDK's free functions ----------------------------------------------------

ISession* GetExecutionContextSession();
IPMUnknown* QueryPreferences(PMIID inInterface, IActiveContext* inContext);
IDataBase* GetObjectModelInstance();
IPMUnknown* CreateObject(IDataBase* inDataBase, ClassID inClass, PMIID inInterface);
IDataBase* GetDataBase(const IPMUnknown* inObject);

class UtilsBoss {
public:
    static IPMUnknown* QueryUtils(PMIID inInterface);
};

class CAlert {
public:
    static int16_t ModalAlert(const PMString& inText, const PMString& inButton1, const PMString& inButton2,
                              const PMString& inButton3, int16_t inDefaultButton, int16_t inCancelButton);
};

class CmdUtils {
public:
    static ICommand* CreateCommand(ClassID inCommand);
    static ErrCode ProcessCommand(ICommand* inCommand);
};

// A host stream over a block of bytes.
IPMStream* CreatePointerReadStream(const void* inBytes, int32_t inLength);
