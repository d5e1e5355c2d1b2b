// Counts the openings of a file or folder as the kernel reports them
// (inotify): what a test reads to tell that a program opened something, or
// never did, whatever process and whichever name it opened it through.
#pragma once

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace GTestSupport {

// Its openings and closings are watched both, so that two openings in a row
// are never merged into one report.
class FileOpenings {
public:
    explicit FileOpenings(const std::string& inLinuxPath) : fWatch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(fWatch, inLinuxPath.c_str(), IN_OPEN | IN_CLOSE), 0) << inLinuxPath;
    }
    ~FileOpenings() { close(fWatch); }
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(fWatch, buffer, sizeof(buffer))) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                fOpenings += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return fOpenings;
    }

private:
    int fWatch;
    int fOpenings = 0;
};

}  // namespace GTestSupport
