// Children watched by the call-watch library (callwatch/CallWatch.cpp): what
// a program reads of the machine's processes, and whether it lists the store
// of the objects, while it holds the lock of the layer's named objects, and
// a slow file system for it.
#pragma once

#include <string>
#include <vector>

namespace GTestSupport {

// While it lives, the children this process starts run with the library:
// each file of the machine's processes they open, and each listing of the
// store of the objects they start ("listed <store>"), while they hold the
// lock of the objects goes to the log inLog (a file for each process,
// "<inLog>.<pid>", in a folder each child's user may write), and each file
// they open (with inDelayMilliseconds) waits that long first. The
// environment is as it was once it goes.
class CallWatchScope {
public:
    explicit CallWatchScope(const std::string& inLog, int inDelayMilliseconds = 0);
    ~CallWatchScope();
    CallWatchScope(const CallWatchScope&) = delete;
    CallWatchScope& operator=(const CallWatchScope&) = delete;

private:
    struct Variable {
        std::string Name;
        bool Was;
        std::string Value;
    };
    std::vector<Variable> fSaved;
};

// The lines of the log's files: the files of the machine's processes the
// watched children opened, and the listings of the store they started,
// while they held the lock of the objects.
std::vector<std::string> OpenedUnderStoreLock(const std::string& inLog);

}  // namespace GTestSupport
