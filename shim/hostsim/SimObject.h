// SimObject: the base of the simulator's host objects. Each object counts its
// references (the host holds the first), answers QueryInterface for its own
// interface and for the interfaces of its boss that the host configured, and
// logs every call in the host's call log. It refuses, as a breach in the log,
// an interface id the host does not know and a release of the host's own
// reference.
#pragma once

#include <map>
#include <string>

#include "shim/host/HostCallLog.h"
#include "shim/host/HostInterfaces.h"

class SimHost;

class SimRefCounted {
public:
    SimRefCounted(SimHost& inHost, const std::string& inName, PMIID inOwnInterface);
    virtual ~SimRefCounted();
    SimRefCounted(const SimRefCounted&) = delete;
    SimRefCounted& operator=(const SimRefCounted&) = delete;

    const std::string& GetName() const { return fName; }
    int32_t GetRefCount() const { return fRefCount; }
    // Another object answers QueryInterface for inInterface on this one (null: none).
    void SetSibling(PMIID inInterface, SimRefCounted* inSibling) { fSiblings[inInterface] = inSibling; }

    virtual IPMUnknown* AsUnknown() = 0;

protected:
    IPMUnknown* DoQueryInterface(PMIID inInterface);
    void DoAddRef();
    void DoRelease();
    void Log(int32_t inOp, const std::string& inOperation, const std::string& inArguments = std::string()) const;
    void Breach(const std::string& inWhat) const;

    SimHost& fHost;
    std::string fName;
    PMIID fOwnInterface;
    int32_t fRefCount = 1;  // the host's own reference
    std::map<PMIID, SimRefCounted*> fSiblings;
};

template <class Interface>
class SimObject : public Interface, public SimRefCounted {
public:
    SimObject(SimHost& inHost, const std::string& inName, PMIID inOwnInterface)
        : SimRefCounted(inHost, inName, inOwnInterface)
    {
    }
    IPMUnknown* QueryInterface(PMIID inInterface) const override
    {
        return const_cast<SimObject*>(this)->DoQueryInterface(inInterface);
    }
    void AddRef() const override { const_cast<SimObject*>(this)->DoAddRef(); }
    void Release() const override { const_cast<SimObject*>(this)->DoRelease(); }
    IPMUnknown* AsUnknown() override { return this; }
};

// An interface the host answers but the plug-in never calls beyond its
// reference counting (the session's measurement system).
class SimPlainObject : public SimObject<IPMUnknown> {
public:
    using SimObject<IPMUnknown>::SimObject;
};
