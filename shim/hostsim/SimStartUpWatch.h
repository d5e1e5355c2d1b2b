// The host's own start, before it loads a plug-in: its Qt application and
// its fonts. What fails there is the host's, never the plug-in's: Qt ends
// the process with a fatal message where it cannot start its platform (as
// where the address space left cannot hold the platform's plug-in), and a
// library the host starts may crash where it runs out of memory (fontconfig
// reading its configuration does). While a watch lives, such an end is told
// on standard error as the host's failure to start, and the program ends
// with the watch's exit code, so that nobody reads it as the plug-in's; once
// it is gone, Qt's fatal messages and crashes end the program as they would.
#pragma once

class SimStartUpWatch {
public:
    explicit SimStartUpWatch(int inExitCode);
    ~SimStartUpWatch();
    SimStartUpWatch(const SimStartUpWatch&) = delete;
    SimStartUpWatch& operator=(const SimStartUpWatch&) = delete;
};
