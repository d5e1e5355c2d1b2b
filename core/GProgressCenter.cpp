#include "core/GProgressCenter.h"

#include "core/GProgressor.h"

GProgressCenter* GProgressCenter::sTheProgressCenter = nullptr;

GProgressCenter* GProgressCenter::GetInstance()
{
    return sTheProgressCenter;
}

void GProgressCenter::SetInstance(GProgressCenter* inCenter)
{
    if (inCenter == sTheProgressCenter)
        return;
    GProgressCenter* previous = sTheProgressCenter;
    sTheProgressCenter = inCenter;
    delete previous;
}

GProgressCenter::GProgressCenter() : fProgressor(nullptr), fTakeProgressorOwnerShip(true) {}

GProgressCenter::GProgressCenter(const GProgressCenter& inOther)
    : fProgressor(inOther.fProgressor), fTakeProgressorOwnerShip(false)
{
}

GProgressCenter& GProgressCenter::operator=(const GProgressCenter& inOther)
{
    if (this != &inOther) {
        GProgressor* shared = inOther.fProgressor;
        if (fTakeProgressorOwnerShip && fProgressor != shared)
            delete fProgressor;
        fProgressor = shared;
        fTakeProgressorOwnerShip = false;
    }
    return *this;
}

GProgressCenter::~GProgressCenter()
{
    if (fTakeProgressorOwnerShip)
        delete fProgressor;
}

void GProgressCenter::SetProgressor(GProgressor* inProgressor)
{
    if (fTakeProgressorOwnerShip && fProgressor != inProgressor)
        delete fProgressor;
    fProgressor = inProgressor;
}

void GProgressCenter::Reset()
{
    if (fProgressor != nullptr)
        fProgressor->ResetValue();
}

void GProgressCenter::SetTakeProgressorOwnerShip(bool inTakeOwnerShip)
{
    fTakeProgressorOwnerShip = inTakeOwnerShip;
}

GProgressor* GProgressCenter::GetCurrentProgressor() const
{
    return fProgressor;
}

void GDummyProgressCenter::Start(double inWeight)
{
    (void)inWeight;
}

void GDummyProgressCenter::Stop() {}

void GDummyProgressCenter::ThrowIfAborted() {}
