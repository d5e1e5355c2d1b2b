/*
 * Sums the time between the start and end of each outermost scope; a depth counter keeps nested
 * scopes out of the total.
 */
#include "shim/hostsim/SimWorkTime.h"

namespace {
namespace SimWorkTimeLocal {

// The host runs its commands on its one thread.
SimWorkTime::Clock::duration sTotal{};
SimWorkTime::Clock::time_point sLastEnd{};
int sDepth = 0;

}  // namespace SimWorkTimeLocal
}  // namespace

SimWorkTime::Scope::Scope() : fStart(Clock::now())
{
    ++SimWorkTimeLocal::sDepth;
}

SimWorkTime::Scope::~Scope()
{
    namespace L = SimWorkTimeLocal;
    // An inner scope ends here: its time already lies within the outer one's.
    if (--L::sDepth > 0)
        return;
    L::sLastEnd = Clock::now();
    L::sTotal += L::sLastEnd - fStart;
}

SimWorkTime::Clock::duration SimWorkTime::GetTotal()
{
    return SimWorkTimeLocal::sTotal;
}

SimWorkTime::Clock::time_point SimWorkTime::GetLastEnd()
{
    return SimWorkTimeLocal::sLastEnd;
}
