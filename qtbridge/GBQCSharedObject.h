// Reference counts kept on any QObject in a dynamic property of the object
// itself, so that independent modules in one process can share one object
// (the one QApplication of a host process): each acquires a reference, and
// the last release deletes the object.
#pragma once

class QObject;

namespace GBQCSharedObject {

// The name of the dynamic property that holds the count.
extern const char* const cRefCountProperty;

// The count; 0 for a null object, no property or a value that is no number.
int GetRefCount(const QObject* inObject);
bool IsShared(const QObject* inObject);
// Adds inCount references (nothing for a null object).
void Acquire(QObject* inObject, unsigned int inCount = 1);
// Gives up inCount references; deletes the object when no more than inCount
// were held (nothing for a null object).
void Release(QObject* inObject, unsigned int inCount = 1);

}  // namespace GBQCSharedObject
