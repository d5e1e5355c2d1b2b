// Whether a test may raise a process's priority. Linux lets a process lower
// the nice value of its own processes (raise their priority) only with the
// capability CAP_SYS_NICE (root's) or as far as its RLIMIT_NICE reaches
// (down to 20 - the limit); an ordinary user's limit is usually 0. The
// processes a test starts begin at the test program's own nice value.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace GTestSupport {

// Why this process may not give a process it starts the nice value inNice;
// empty when it may (a value at or above its own, or one its capability or
// limit allows). A test that needs it skips with the reason.
inline std::string WhyNoNiceValue(int inNice)
{
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && inNice >= own)
        return std::string();
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, capabilities) == 0 &&
        (capabilities[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0)
        return std::string();
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && static_cast<rlim_t>(20 - inNice) <= limit.rlim_cur)
        return std::string();
    return "raising a priority to nice " + std::to_string(inNice) + " (from the tests' nice " + std::to_string(own) +
           ") needs the capability CAP_SYS_NICE or an RLIMIT_NICE of " + std::to_string(20 - inNice) +
           ", which this user has not";
}

}  // namespace GTestSupport
