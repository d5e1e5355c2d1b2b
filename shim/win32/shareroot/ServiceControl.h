// The administrator's control of a shared root's object service: the
// account it runs as, the upgrade from an earlier version's object store,
// its start and its end. The service never runs as root: it runs as the
// root's owner where that is an ordinary account, otherwise as an account
// of its own, which the administrator names or the tool makes.
#pragma once

#include <sys/types.h>

#include <string>

namespace ShareRoot {

struct Account {
    uid_t User = 0;
    gid_t Group = 0;
};

// The account of the root's service: inName's (a user name or a number)
// where one is given; else the caller where it is not root, the root's
// owner where that is not root, else the account "win32shim-objects", made
// (a system account without a home or shell) where it is missing. False
// with outMessage saying why.
bool ChooseAccount(const std::string& inRoot, const std::string& inName, Account& outAccount,
                   std::string& outMessage);

// Whether the earlier version's object store in the root's kernel folder,
// where there is one, is held by no program (a first look, which changes
// nothing). False with outMessage saying what holds it.
bool EarlierStoreFree(const std::string& inRoot, std::string& outMessage);

// Takes the earlier version's object store out of the root's kernel folder
// (open as inKernel) once no program holds an object of it: under its lock,
// which such programs take for every named object, so that none makes one
// meanwhile; the lock goes with it, and the service's own takes its place.
// False with outMessage saying what holds it.
bool RemoveEarlierStore(int inKernel, const std::string& inKernelPath, std::string& outMessage);

// Starts the service of the root as its kernel folder's owner (which the
// caller is, or becomes where it is root): one that leaves the tool once it
// serves, or with inForeground the tool's own process becoming it (for a
// service manager). True once it serves or was serving already; false with
// outMessage saying why not.
bool StartService(const std::string& inRoot, bool inForeground, std::string& outMessage);

// Ends the root's service, where one runs as the kernel folder's owner, and
// waits for it to be gone. False with outMessage saying why not.
bool StopService(const std::string& inRoot, std::string& outMessage);

}  // namespace ShareRoot
