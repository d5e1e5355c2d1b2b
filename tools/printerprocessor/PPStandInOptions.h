// The command line of the printer-processor stand-in:
//
//   --help               print the options and end
//   --relvox <name>      register a Relvox actor (repeatable) under the name
//                        exactly as given; a name the registry refuses is
//                        told and left out
//   --cache-number <n>   the cache folder number of the Relvoxes (default 812)
//   --adjust <key>=<v>   a page adjustment in the packages' project
//                        preferences ("PluginSettings"), e.g. Trim=true (repeatable)
//   --log <path>         write every job received to the file (a Windows path
//                        of the layer, or a Linux path from '/')
//   --jobs <n>           end after n jobs (0: no limit)
//   --run-for <ms>       end after this many milliseconds (default 600000)
//   --slow               read the queues only every 5 s, past a sender's budget
//   --no-register        run without entering the process tables
//   --no-listen          enter the tables but never read the queues
//   --exit-abruptly      end at once after registering, leaving the entries
//   --hold-mutex         after registering, hold the session table's mutex
//                        until killed or the run time ends
//   --hold-queue         when a job waits in its queue, hold the queue's lock
//                        with the job still in it, as a printer processor
//                        stalled before it reads, until killed or the run
//                        time ends
//   --hold-until <path>  with --hold-mutex: let the mutex go once the file
//                        (native path) exists, and listen from then on; with
//                        --hold-queue: read the job and let the queue go then
//   --table-version <n>  after registering, mark the session table as one of
//                        version n, as a printer processor of another
//                        version would make it
//   --lock-wait <s>      wait this many seconds (1 to 60) for a lock of
//                        the link's tables and queues before telling it
//                        kept (default: the link's own wait): a wait, never
//                        none and never one that the user would take for a
//                        program that hangs, as the Windows layer's own wait
//                        for a lock another user's programs may hold
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

struct PPStandInOptions {
    enum {
        cNormalPoll = 100,
        cSlowPoll = 5000,
        cDefaultRunTime = 600000,
        cDefaultCacheNumber = 812,
        cLongestLockWait = 60  // seconds
    };

    // The text --help prints.
    static const char* Usage();

    GTable<GString> fRelvoxes;
    GString fLogPath;
    int32_t fCacheNumber = cDefaultCacheNumber;
    GTable<GString> fAdjustments;  // "Key=Value"
    bool fHelp = false;
    int32_t fJobLimit = 0;
    int32_t fRunMilliseconds = cDefaultRunTime;
    int32_t fPollMilliseconds = cNormalPoll;
    bool fRegister = true;
    bool fListen = true;
    bool fExitAbruptly = false;
    bool fHoldMutex = false;
    bool fHoldQueue = false;
    GString fHoldUntilPath;          // empty: hold for the whole run
    GString fEndWhenPath;            // empty: run until the jobs or the time are done
    int32_t fTableVersion = 0;       // 0: the table as it is
    int32_t fLockSeconds = 0;        // 0: the link's own wait

    // Reads the arguments after the program name; false for an unknown
    // option, a missing value or a value the option does not take, with
    // outError naming the option and why.
    bool Parse(const GTable<GString>& inArguments, GString& outError);
};
