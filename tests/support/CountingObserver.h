// An observer that counts the plain notifications it gets, for tests of
// subjects and of what notifies them.
#pragma once

#include "core/GObserver.h"
#include "core/GSubject.h"

namespace GTestSupport {

// Counts plain notifications and remembers the last subject; notifications
// with a code keep the default handling.
class CountingObserver : public GObserver {
public:
    using GObserver::Update;
    void Update(GSubject* inSubject) override
    {
        ++fCount;
        fLastSubject = inSubject;
    }

    int fCount = 0;
    GSubject* fLastSubject = nullptr;
};

}  // namespace GTestSupport
