// A widget's pending delay (a search after typing pauses, a commit, a value
// reported as finished) seen and run out at once: the test checks that the
// object has a timer running with the interval the behaviour promises, and
// lets it fire without waiting for it. The object's timers must be its Qt
// children.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QTimer>

#include "tests/support/ChildProcess.h"

namespace GTestSupport {

// Whether the object has a timer of the interval running; if so it fires at
// once, and the object has handled it when this returns (the timer keeps its
// interval for the next start).
inline bool RunOutTimerOf(QObject* inObject, int inIntervalMs)
{
    for (QTimer* timer : inObject->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == inIntervalMs) {
            bool fired = false;
            // Connected after the object's own handler, so it runs after it.
            const QMetaObject::Connection seen = QObject::connect(timer, &QTimer::timeout, [&fired] { fired = true; });
            timer->start(0);
            const bool handled = QTest::qWaitFor([&fired] { return fired; }, cChildDeadlineMilliseconds);
            QObject::disconnect(seen);
            // The delay stays what it was for the object's next start.
            timer->setInterval(inIntervalMs);
            EXPECT_TRUE(handled) << "the timer of " << inIntervalMs << " ms did not fire";
            return handled;
        }
    }
    ADD_FAILURE() << "no timer of " << inIntervalMs << " ms is running";
    return false;
}

}  // namespace GTestSupport
