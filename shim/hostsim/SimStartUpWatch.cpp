/*
 * Turns a fatal Qt message or a crash signal into one line on standard error and an exit with the
 * watch's code. The constructor installs a message handler and signal handlers; the destructor
 * puts back those that were there before. The exit code and the saved handlers are file-wide, as
 * the handlers get no object passed, so only one watch may live at a time.
 */
#include "shim/hostsim/SimStartUpWatch.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const cCannotStart = "hostsim: cannot start the window system: ";

// The watch's exit code; the signals it watches.
int sExitCode = 0;
const int cSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction sSaved[sizeof cSignals / sizeof cSignals[0]];
QtMessageHandler sQtsHandler = nullptr;

void WriteAll(const char* inText, size_t inLength)
{
    // write may take only part of the text, so the rest is sent again; zero or an error ends the
    // attempt.
    while (inLength > 0) {
        const ssize_t written = write(STDERR_FILENO, inText, inLength);
        if (written <= 0)
            return;
        inText += written;
        inLength -= static_cast<size_t>(written);
    }
}

// Only calls that are safe in a signal handler.
void EndOnSignal(int inSignal)
{
    char text[128];
    size_t length = std::strlen(cCannotStart);
    std::memcpy(text, cCannotStart, length);
    const char* const crashed = "it crashed (signal ";
    std::memcpy(text + length, crashed, std::strlen(crashed));
    length += std::strlen(crashed);
    char digits[12];
    size_t count = 0;
    // Digits come out last first: 10 is stored as 0, 1 and copied back as 1, 0. The count == 0
    // test gives a zero its one digit.
    for (unsigned number = static_cast<unsigned>(inSignal); count == 0 || number > 0; number /= 10)
        digits[count++] = static_cast<char>('0' + number % 10);
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = ')';
    text[length++] = '\n';
    WriteAll(text, length);
    _exit(sExitCode);
}

void EndOnFatalMessage(QtMsgType inType, const QMessageLogContext& inContext, const QString& inMessage)
{
    // Written as Qt's own handler writes it.
    std::fprintf(stderr, "%s\n", qFormatLogMessage(inType, inContext, inMessage).toLocal8Bit().constData());
    if (inType != QtFatalMsg)
        return;
    // _Exit flushes no stdio buffers, so what was printed must be written out first.
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", cCannotStart, inMessage.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(sExitCode);
}

}  // namespace

SimStartUpWatch::SimStartUpWatch(int inExitCode)
{
    // Set first, as either handler may run once installed.
    sExitCode = inExitCode;
    sQtsHandler = qInstallMessageHandler(EndOnFatalMessage);
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof cSignals / sizeof cSignals[0]; ++i)
        sigaction(cSignals[i], &action, &sSaved[i]);
}

SimStartUpWatch::~SimStartUpWatch()
{
    for (size_t i = 0; i < sizeof cSignals / sizeof cSignals[0]; ++i)
        sigaction(cSignals[i], &sSaved[i], nullptr);
    qInstallMessageHandler(sQtsHandler);
}
