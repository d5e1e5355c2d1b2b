/*
 * Turns the command line into the fields of PPStandInOptions and holds the text that explains it.
 * Parse walks the arguments once, left to right, with one index shared with its two helper
 * lambdas: takeValue moves that index onto an option's value, and takeNumber gets its text from
 * takeValue and has ReadNumber check it. A repeated option with a single value keeps the last one,
 * while --relvox and --adjust collect theirs. The first refusal ends the walk and leaves the
 * fields set before it as they are, so the result counts only when Parse returns true.
 */
#include "tools/printerprocessor/PPStandInOptions.h"

#include <charconv>

#include "io/GUTF8Encoding.h"

namespace {

// The whole text as a decimal number from inMinimum to inMaximum; false for
// anything else ("x", "60s", " 5", "", "-1" below a minimum of 0).
bool ReadNumber(const GString& inText, int32_t inMinimum, int32_t inMaximum, int32_t& outValue)
{
    // Keeps the encoded bytes alive for the rest of the function, since begin and end point into
    // them.
    const GBuffer bytes = inText.GetBuffer(GUTF8Encoding::GetInstance());
    if (bytes.GetLength() == 0)
        return false;
    const char* begin = reinterpret_cast<const char*>(bytes.GetRawData());
    const char* end = begin + bytes.GetLength();
    int32_t value = 0;
    // from_chars skips no white space and takes no plus sign, so " 5" and "+5" fail at once;
    // "3000000000" fails as out of range for int32_t.
    const std::from_chars_result read = std::from_chars(begin, end, value);
    // The end test catches what follows the digits: "60s" yields 60 but stops at the s. The range
    // test comes last, when value is known to stand for the whole text.
    if (read.ec != std::errc() || read.ptr != end || value < inMinimum || value > inMaximum)
        return false;
    // Written only after every test, so a refused value leaves the field at what it held.
    outValue = value;
    return true;
}

// The largest number an option other than --lock-wait takes.
const int32_t cAnyNumber = 2147483647;

}  // namespace

bool PPStandInOptions::Parse(const GTable<GString>& inArguments, GString& outError)
{
    int32_t i = 0;
    // The argument after the option; false, with outError set, when none follows.
    const auto takeValue = [&](const GString& inOption, GString& outValue) {
        // The next argument is taken as the value whatever it looks like; only the end of the list
        // counts as missing.
        if (i + 1 >= inArguments.GetCount()) {
            outError = inOption + GString(" needs a value");
            return false;
        }
        // Steps onto the value, and the loop's own ++i then steps past it: for --jobs 3 --slow, i
        // goes from 0 to 1 here and then to 2.
        outValue = inArguments[++i];
        return true;
    };
    // The argument after the option as a whole number from inMinimum to
    // inMaximum; outValue stays as it was when there is none.
    const auto takeNumber = [&](const GString& inOption, int32_t inMinimum, int32_t inMaximum, int32_t& outValue) {
        GString text;
        if (!takeValue(inOption, text))
            return false;
        if (ReadNumber(text, inMinimum, inMaximum, outValue))
            return true;
        outError = inOption + GString(" takes a whole number from ") + GString(inMinimum) + GString(" to ") +
                   GString(inMaximum) + GString(", not \"") + text + GString("\"");
        return false;
    };
    for (; i < inArguments.GetCount(); ++i) {
        const GString option = inArguments[i];
        GString value;
        bool taken = true;
        if (option == GString("--help")) {
            fHelp = true;
        } else if (option == GString("--cache-number")) {
            taken = takeNumber(option, 1, cAnyNumber, fCacheNumber);
        } else if (option == GString("--jobs")) {
            taken = takeNumber(option, 0, cAnyNumber, fJobLimit);
        } else if (option == GString("--run-for")) {
            // 0 is accepted and means that Run's loop makes no poll at all, as waited starts at 0.
            taken = takeNumber(option, 0, cAnyNumber, fRunMilliseconds);
        } else if (option == GString("--table-version")) {
            taken = takeNumber(option, 0, cAnyNumber, fTableVersion);
        } else if (option == GString("--lock-wait")) {
            // 0 is refused because Run reads it in fLockSeconds as keeping the link's own wait.
            taken = takeNumber(option, 1, cLongestLockWait, fLockSeconds);
        } else if (option == GString("--adjust")) {
            taken = takeValue(option, value);
            // An '=' in front gives 0, an empty key, and is refused; Trim=true gives 4 and passes.
            // What follows the '=' is not checked, so Trim= passes too.
            if (taken && value.FindFirst('=') <= 0) {
                outError = option + GString(" takes KEY=VALUE, not \"") + value + GString("\"");
                taken = false;
            }
            if (taken)
                fAdjustments.Append(value);
        } else if (option == GString("--relvox")) {
            taken = takeValue(option, value);
            if (taken)
                fRelvoxes.Append(value);
        } else if (option == GString("--log")) {
            taken = takeValue(option, fLogPath);
        } else if (option == GString("--hold-until")) {
            taken = takeValue(option, fHoldUntilPath);
        } else if (option == GString("--end-when")) {
            taken = takeValue(option, fEndWhenPath);
        } else if (option == GString("--slow")) {
            // Run adds the poll time to the time waited, so the default run of 600000 ms allows at
            // most 120 polls instead of 6000.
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
        } else {
            // A stray value, such as the 5 in --slow 5, ends up here too.
            outError = GString("unknown option \"") + option + GString("\"");
            taken = false;
        }
        // The one way out for refusals; whichever step cleared taken has also set outError.
        if (!taken)
            return false;
    }
    return true;
}

// The literal lives as long as the program, so callers must not free it. The defaults and limits
// in it (812, 600000, 5 s, 60) are typed by hand and must be changed along with the enum in the
// header.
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
           "  --run-for <ms>       end after this many milliseconds (default 600000)\n"
           "  --end-when <path>    end, as after its jobs, once the file (native path)\n"
           "                       exists\n"
           "  --slow               read the queues only every 5 s, past a sender's budget\n"
           "  --no-register        run without entering the process tables\n"
           "  --no-listen          enter the tables but never read the queues\n"
           "  --exit-abruptly      end at once after registering, leaving the entries\n"
           "  --hold-mutex         after registering, hold the session table's mutex\n"
           "  --hold-queue         when a job waits in the queue, hold the queue's lock\n"
           "                       with the job still in it\n"
           "  --hold-until <path>  with --hold-mutex: let the mutex go once the file\n"
           "                       (native path) exists, and listen from then on; with\n"
           "                       --hold-queue: read the job and let the queue go then\n"
           "  --table-version <n>  after registering, mark the session table as one of\n"
           "                       version n, as a printer processor of another version\n"
           "                       would make it (0: leave it as it is)\n"
           "  --lock-wait <s>      wait this many seconds (1 to 60) for a lock of the\n"
           "                       link's tables and queues before telling it kept\n"
           "                       (default: the link's own wait, 3 s)\n"
           "A number is a whole decimal number; a value that is not one, or an unknown\n"
           "option, is refused with exit code 2.\n";
}
