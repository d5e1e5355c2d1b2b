/*
 * Points a standard descriptor at an unnamed file with dup2 and later puts a saved duplicate back,
 * so output that bypasses the C and C++ streams is caught too. The constructor redirects, Take
 * restores and then reads, and the destructor does what is left of that.
 */
#include "tests/support/CapturedOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <system_error>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

// Writes out what the C and C++ streams still hold for the descriptor.
void Flush()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

}  // namespace

CapturedOutput::CapturedOutput(int inStream) : fStream(inStream)
{
    std::string name = FreshPatternInRoot("captured");
    fFile = mkostemp(&name[0], O_CLOEXEC);
    if (fFile < 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the file " + name);
    unlink(name.c_str());
    // Text buffered before the capture must still reach the old target, not the file.
    Flush();
    fSaved = dup(fStream);
    if (fSaved < 0 || dup2(fFile, fStream) < 0) {
        // Kept first, since the calls below may change errno.
        const int error = errno;
        GiveBack();
        close(fFile);
        throw std::system_error(error, std::generic_category(), "cannot send the stream into " + name);
    }
}

CapturedOutput::~CapturedOutput()
{
    GiveBack();
    if (fFile >= 0)
        close(fFile);
}

std::string CapturedOutput::Take()
{
    GiveBack();
    std::string text;
    if (fFile < 0)
        return text;
    char buffer[4096];
    ssize_t read = 0;
    // pread has its own offset, as the file position stands behind what was written.
    for (off_t at = 0; (read = pread(fFile, buffer, sizeof buffer, at)) > 0 || (read < 0 && errno == EINTR);)
        if (read > 0) {
            text.append(buffer, static_cast<size_t>(read));
            at += read;
        }
    close(fFile);
    fFile = -1;
    return text;
}

void CapturedOutput::GiveBack()
{
    // Makes the destructor's call after Take do nothing.
    if (fSaved < 0)
        return;
    Flush();
    dup2(fSaved, fStream);
    close(fSaved);
    fSaved = -1;
}

}  // namespace GTestSupport
