// What the program writes to its standard output or error while a test
// looks, kept in a file of the program's root: GoogleTest's own capture
// (CaptureStdout, and the death tests that use it) keeps it in /tmp, outside
// the root.
#pragma once

#include <string>

namespace GTestSupport {

class CapturedOutput {
public:
    // Sends the stream (1: standard output, 2: standard error) into a file
    // made fresh in the program's root, which has no name from then on, so
    // nothing is left of it however the program ends. std::system_error
    // where the file cannot be made.
    explicit CapturedOutput(int inStream);
    // Gives the stream back, where Take did not.
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Gives the stream back and returns what was written to it meanwhile.
    std::string Take();

private:
    void GiveBack();

    const int fStream;
    int fSaved = -1;
    int fFile = -1;
};

}  // namespace GTestSupport
