/*
 * Stores the count on the object itself, so callers share nothing but the pointer and the property
 * name. An object that was never acquired counts as 0, and releasing it deletes it at once.
 */
#include "qtbridge/GBQCSharedObject.h"

#include <QObject>
#include <QVariant>

namespace GBQCSharedObject {

const char* const cRefCountProperty = "TWPX:Orlavex_GBQCSharedObject_RefCount";

int GetRefCount(const QObject* inObject)
{
    if (inObject == nullptr)
        return 0;
    bool ok = false;
    const int count = inObject->property(cRefCountProperty).toInt(&ok);
    return ok ? count : 0;
}

bool IsShared(const QObject* inObject)
{
    return GetRefCount(inObject) != 0;
}

void Acquire(QObject* inObject, unsigned int inCount)
{
    if (inObject == nullptr)
        return;
    const unsigned int count = static_cast<unsigned int>(GetRefCount(inObject)) + inCount;
    inObject->setProperty(cRefCountProperty, QVariant(count));
}

void Release(QObject* inObject, unsigned int inCount)
{
    if (inObject == nullptr)
        return;
    const int count = GetRefCount(inObject);
    // With 3 references held, giving up 2 stores 1; with 2 held, giving up 2 deletes the object,
    // so the pointer must not be used afterwards.
    if (count > 0 && static_cast<unsigned int>(count) > inCount)
        inObject->setProperty(cRefCountProperty, QVariant(static_cast<unsigned int>(count) - inCount));
    else
        delete inObject;
}

}  // namespace GBQCSharedObject
