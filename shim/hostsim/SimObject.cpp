/*
 * Enters an object in its host's tracking for its lifetime and does the reference counting and
 * interface lookup that the SimObject template forwards to.
 */
#include "shim/hostsim/SimObject.h"

#include "shim/hostsim/SimHost.h"

SimRefCounted::SimRefCounted(SimHost& inHost, const std::string& inName, PMIID inOwnInterface)
    : fHost(inHost), fName(inName), fOwnInterface(inOwnInterface)
{
    fHost.Track(this);
}

SimRefCounted::~SimRefCounted()
{
    fHost.Untrack(this);
}

IPMUnknown* SimRefCounted::DoQueryInterface(PMIID inInterface)
{
    Log(0, "QueryInterface", std::to_string(inInterface));
    if (!SimHost::IsKnownInterface(inInterface)) {
        Breach(fName + ": QueryInterface with the unknown interface id " + std::to_string(inInterface));
        return nullptr;
    }
    SimRefCounted* answer = nullptr;
    if (inInterface == fOwnInterface) {
        answer = this;
    } else {
        auto sibling = fSiblings.find(inInterface);
        if (sibling != fSiblings.end())
            answer = sibling->second;
    }
    if (!answer)
        return nullptr;
    // The reference goes to the object that answers, which may be a sibling, so the caller must
    // release the returned pointer.
    answer->DoAddRef();
    return answer->AsUnknown();
}

void SimRefCounted::DoAddRef()
{
    ++fRefCount;
}

void SimRefCounted::DoRelease()
{
    // The count starts at 1 for the host: after one AddRef (2) one Release passes and a second is
    // a breach, so it stays at 1 or more.
    if (fRefCount <= 1) {
        Breach(fName + ": Release without a reference of the caller's");
        return;
    }
    --fRefCount;
}

void SimRefCounted::Log(int32_t inOp, const std::string& inOperation, const std::string& inArguments) const
{
    fHost.GetLog().Record(fName, fOwnInterface, inOp, inOperation, inArguments);
}

void SimRefCounted::Breach(const std::string& inWhat) const
{
    fHost.GetLog().Breach(inWhat);
}
