#include "tools/printerprocessor/PPStandInOptions.h"

bool PPStandInOptions::Parse(const GTable<GString>& inArguments, GString& outError)
{
    for (int32_t i = 0; i < inArguments.GetCount(); ++i) {
        const GString& option = inArguments[i];
        const bool hasValue = i + 1 < inArguments.GetCount();
        if (option == GString("--slow")) {
            fPollMilliseconds = cSlowPoll;
        } else if (option == GString("--no-register")) {
            fRegister = false;
        } else if (option == GString("--no-listen")) {
            fListen = false;
        } else if (option == GString("--exit-abruptly")) {
            fExitAbruptly = true;
        } else if (option == GString("--hold-mutex")) {
            fHoldMutex = true;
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
