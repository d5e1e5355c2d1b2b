// GForkBase: the framework's fork object, one fork of one file, a
// platform-neutral facade that derives from its Windows implementation
// (GForkBase<PWinForkImp>): the implementation's description of the fork
// followed by the file's path. Making a stream from it passes that path to
// the implementation.
//
//     GTable<GFork*> forks;
//     PWinFileSupportImp::CreateForks(path, forks);     // the main data first
//     GAutoPtr<GInStream> in(forks[1]->CreateInStream());
//
// A plain value: copyable, compared by fork and path.
#pragma once

#include "platform/GPathName.h"
#include "platform/win32/PWinForkImp.h"

class GInStream;
class GOutStream;

template <class Imp>
class GForkBase : public Imp {
public:
    // The main data of the file.
    explicit GForkBase(const GPathName& inFile) : Imp(), fPath(inFile) {}
    // The fork the implementation describes, of the file.
    GForkBase(const GPathName& inFile, const Imp& inFork) : Imp(inFork), fPath(inFile) {}
    GForkBase(const GForkBase& inOther) = default;
    GForkBase& operator=(const GForkBase& inOther) = default;
    ~GForkBase() = default;

    const GPathName& GetPathName() const { return fPath; }
    void SetPathName(const GPathName& inFile) { fPath = inFile; }

    // Streams on the fork of the file, owned by the caller.
    using Imp::CreateInStream;
    using Imp::CreateOutStream;
    GInStream* CreateInStream() const { return Imp::CreateInStream(fPath); }
    GOutStream* CreateOutStream() const { return Imp::CreateOutStream(fPath); }

    // The same fork of the same file.
    bool operator==(const GForkBase& inOther) const
    {
        return Imp::operator==(inOther) && fPath == inOther.fPath;
    }
    bool operator!=(const GForkBase& inOther) const { return !(*this == inOther); }

private:
    GPathName fPath;
};

typedef GForkBase<PWinForkImp> GFork;
