// GUniqueNameClaim: what a caller of GFileSystemBase::CreateUniqueFile or
// CreateUniqueFolder does with a name before the file or folder is made
// under it. One that must be known from the moment it exists (a temporary
// file or folder recorded so that it is removed after a crash) is recorded
// under its name first and made after: whenever the process ends, it is
// either recorded or absent.
#pragma once

class GPathName;

class GUniqueNameClaim {
public:
    // The file or folder is about to be made under this name, at which
    // nothing exists now. An exception stops the search: nothing is made.
    virtual void Claim(const GPathName& inPath) = 0;
    // The claimed name could not be made after all (something else made it
    // meanwhile, or it cannot be made): what is there is not the caller's.
    // When the search ends with the creation's failure, that failure is the
    // one passed on, also when this throws.
    virtual void Release(const GPathName& inPath) = 0;

protected:
    ~GUniqueNameClaim() = default;
};
