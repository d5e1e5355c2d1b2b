#include "tools/printerprocessor/PPStandInOptions.h"

bool PPStandInOptions::Parse(const GTable<GString>& inArguments, GString& outError)
{
    for (int32_t i = 0; i < inArguments.GetCount(); ++i) {
        const GString& option = inArguments[i];
        const bool hasValue = i + 1 < inArguments.GetCount();
        if (option == GString("--help")) {
            fHelp = true;
        } else if (hasValue && option == GString("--cache-number")) {
            fCacheNumber = inArguments[++i].GetInt32();
            if (fCacheNumber <= 0) {
                outError = option;
                return false;
            }
        } else if (hasValue && option == GString("--adjust")) {
            fAdjustments.Append(inArguments[++i]);
            const int32_t equals = fAdjustments[fAdjustments.GetCount() - 1].FindFirst('=');
            if (equals <= 0) {
                outError = option;
                return false;
            }
        } else if (option == GString("--slow")) {
            fPollMilliseconds = cSlowPoll;
        } else if (option == GString("--no-register")) {
            fRegister = false;
        } else if (option == GString("--no-listen")) {
            fListen = false;
        } else if (option == GString("--exit-abruptly")) {
            fExitAbruptly = true;
        } else if (option == GString("--hold-mutex")) {
            fHoldMutex = true;
        } else if (option == GString("--hold-queue")) {
            fHoldQueue = true;
        } else if (hasValue && option == GString("--relvox")) {
            fRelvoxes.Append(inArguments[++i]);
        } else if (hasValue && option == GString("--log")) {
            fLogPath = inArguments[++i];
        } else if (hasValue && option == GString("--jobs")) {
            fJobLimit = inArguments[++i].GetInt32();
        } else if (hasValue && option == GString("--hold-until")) {
            fHoldUntilPath = inArguments[++i];
        } else if (hasValue && option == GString("--table-version")) {
            fTableVersion = inArguments[++i].GetInt32();
        } else if (hasValue && option == GString("--run-for")) {
            fRunMilliseconds = inArguments[++i].GetInt32();
        } else {
            outError = option;
            return false;
        }
    }
    return true;
}

const char* PPStandInOptions::Usage()
{
    return "usage: VevozidUzerivedaDav.exe [options]\n"
           "A printer-processor stand-in: registers its Relvoxes, enters the process\n"
           "tables, listens and prints every job it receives key by key. A job that is\n"
           "not valid (user, job path, printer or port missing, copy count not above 0,\n"
           "a job path that names nothing) is printed as invalid and not counted.\n"
           "  --help               print this and end\n"
           "  --relvox <name>      register a Relvox (repeatable), writing its package;\n"
           "                       a name the registry refuses (empty, or with a line\n"
           "                       break) is told and left out\n"
           "  --cache-number <n>   the Relvoxes' cache folder number (default 812; above\n"
           "                       637639, or 666, the plug-in sends packages as URLs)\n"
           "  --adjust <key>=<v>   a page adjustment in the packages' project preferences\n"
           "                       (section PluginSettings), e.g. BleedChoice=BleedValueSet\n"
           "  --log <path>         also write the jobs to this file: a Windows path of the\n"
           "                       layer (C:\\Jobs\\jobs.log) or a Linux path (/tmp/jobs.log)\n"
           "  --jobs <n>           end after n valid jobs (0: no limit)\n"
           "  --run-for <ms>       end after this long (default 600000)\n"
           "  --slow               read the queues only every 5 s, past a sender's budget\n"
           "  --no-register        run without entering the process tables\n"
           "  --no-listen          enter the tables but never read the queues\n"
           "  --exit-abruptly      end at once after registering, leaving the entries\n"
           "  --hold-mutex         after registering, hold the session table's mutex\n"
           "  --hold-queue         when a job waits in the queue, hold the queue's lock\n"
           "                       with the job still in it\n";
}
