// GUniqueFolderClaim: what a caller of GFileSystemBase::CreateUniqueFolder
// does with a name before the folder is made under it. A folder that must be
// known from the moment it exists (a temporary folder recorded so that it is
// removed after a crash) is recorded under its name first and made after:
// whenever the process ends, the folder is either recorded or absent.
#pragma once

class GPathName;

class GUniqueFolderClaim {
public:
    // The folder is about to be made under this name, at which nothing
    // exists now. An exception stops the search: no folder is made.
    virtual void Claim(const GPathName& inFolder) = 0;
    // The claimed name could not be made after all (something else made it
    // meanwhile, or it cannot be made): what is there is not the caller's.
    virtual void Release(const GPathName& inFolder) = 0;

protected:
    ~GUniqueFolderClaim() = default;
};
