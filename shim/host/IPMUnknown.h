// IPMUnknown: the base of every host interface, and CPMUnknown, the SDK's
// implementation base that forwards reference counting to the host object
// (the "boss") that aggregates the implementation.
//
// Operations are listed in the order of the host's virtual tables; the
// comment beside each gives its index.
#pragma once

#include "shim/host/HostTypes.h"

class IPMUnknown {
public:
    virtual IPMUnknown* QueryInterface(PMIID inInterface) const = 0;  // 0: with a reference, or null
    virtual void AddRef() const = 0;                                  // 1
    virtual void Release() const = 0;                                 // 2

protected:
    virtual ~IPMUnknown() = default;
};

// The SDK's standard implementation of the three operations: everything goes
// to the boss, which owns the reference count of all its implementations.
template <class Interface>
class CPMUnknown : public Interface {
public:
    explicit CPMUnknown(IPMUnknown* inBoss) : fBoss(inBoss) {}

    IPMUnknown* QueryInterface(PMIID inInterface) const override
    {
        return fBoss ? fBoss->QueryInterface(inInterface) : nullptr;
    }
    void AddRef() const override
    {
        if (fBoss)
            fBoss->AddRef();
    }
    void Release() const override
    {
        if (fBoss)
            fBoss->Release();
    }

    IPMUnknown* GetBoss() const { return fBoss; }

protected:
    IPMUnknown* fBoss;  // not owned
};

// The SDK's scoped interface pointer: releases what it holds at scope end, so
// every interface obtained is released on every path.
template <class Interface>
class InterfacePtr {
public:
    // Takes over a reference the caller already holds (a Query... result).
    explicit InterfacePtr(Interface* inInterface = nullptr) : fInterface(inInterface) {}
    // Queries another interface of the same boss.
    InterfacePtr(const IPMUnknown* inFrom, PMIID inInterface)
        : fInterface(inFrom ? static_cast<Interface*>(inFrom->QueryInterface(inInterface)) : nullptr)
    {
    }
    InterfacePtr(const InterfacePtr&) = delete;
    InterfacePtr& operator=(const InterfacePtr&) = delete;
    ~InterfacePtr() { reset(); }

    Interface* get() const { return fInterface; }
    Interface* operator->() const { return fInterface; }
    explicit operator bool() const { return fInterface != nullptr; }
    void reset(Interface* inInterface = nullptr)
    {
        if (fInterface)
            fInterface->Release();
        fInterface = inInterface;
    }
    // Hands the reference to the caller.
    Interface* forget()
    {
        Interface* interface = fInterface;
        fInterface = nullptr;
        return interface;
    }

private:
    Interface* fInterface;
};
