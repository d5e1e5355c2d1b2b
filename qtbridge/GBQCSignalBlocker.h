// Blocks a QObject's signals for the lifetime of a scope and then restores the
// state it found, so nested blockers on one object unwind in reverse order.
#pragma once

#include <QObject>

class GBQCSignalBlocker {
public:
    explicit GBQCSignalBlocker(QObject* inObject)
        : fObject(inObject), fWasBlocked(inObject != nullptr && inObject->blockSignals(true))
    {
    }
    explicit GBQCSignalBlocker(QObject& inObject) : GBQCSignalBlocker(&inObject) {}
    ~GBQCSignalBlocker()
    {
        if (fObject != nullptr)
            fObject->blockSignals(fWasBlocked);
    }

    GBQCSignalBlocker(const GBQCSignalBlocker&) = delete;
    GBQCSignalBlocker& operator=(const GBQCSignalBlocker&) = delete;

private:
    QObject* fObject;
    bool fWasBlocked;
};
