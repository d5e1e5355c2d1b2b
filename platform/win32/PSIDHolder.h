// Holders of the security identifier (SID) an access-rights operation of
// PWin32FileSystemImp is about: the owner of a file, everyone (S-1-1-0) or
// the current user. Each holder owns what the SID lives in and frees it in
// its destructor; it lives only as long as the operation that made it.
// Holders come from the framework's small-block allocator.
//
// Failures raise the system error (40073): the failed call's code, 1337
// (ERROR_INVALID_SID) for a SID the system takes for invalid.
#pragma once

#include <windows.h>

#include "core/GFastAllocatable.h"

class GPathName;

class PSIDHolder : public GFastAllocatable {
public:
    // Frees nothing: the SID belongs to the derived holder.
    virtual ~PSIDHolder();

    PSIDHolder(const PSIDHolder&) = delete;
    PSIDHolder& operator=(const PSIDHolder&) = delete;

    PSID GetSID() const { return fSID; }

protected:
    PSIDHolder() : fSID(nullptr) {}

    PSID fSID;  // null until the derived holder sets it
};

// The owner of a file or folder (the path itself, an alias is not followed),
// held in the security descriptor the system gave for it.
class OwnerPSID : public PSIDHolder {
public:
    explicit OwnerPSID(const GPathName& inPath);
    // Frees the descriptor (LocalFree).
    ~OwnerPSID() override;

private:
    PSECURITY_DESCRIPTOR fDescriptor;
};

// Everyone: S-1-1-0, allocated by the system.
class WorldPSID : public PSIDHolder {
public:
    WorldPSID();
    // Frees the SID (FreeSid).
    ~WorldPSID() override;
};

// The user the process acts for on the path's volume: on a network volume
// the user its connection was made for, when the server knows that account;
// otherwise the process's own user. A private copy of the SID.
class CurrentUserPSID : public PSIDHolder {
public:
    explicit CurrentUserPSID(const GPathName& inPath);
    // Deletes the copy.
    ~CurrentUserPSID() override;

private:
    // The network user's SID of the path's volume; null when the volume is
    // not a network volume or the user cannot be looked up.
    static unsigned char* CreateNetworkUserSID(const GPathName& inPath);
    // The SID of the process's own user; failures raise.
    static unsigned char* CreateProcessUserSID();
};
