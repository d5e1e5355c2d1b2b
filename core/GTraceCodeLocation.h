// GCodeLocation: where a trace entry comes from: a source file path, a line
// and optionally a function name. A plain value, copied member-wise; the
// texts are not owned (string literals such as __FILE__ and __func__).
#pragma once

#include <cstdint>

class GCodeLocation {
public:
    GCodeLocation(const char* inFile, int32_t inLine, const char* inFunction)
        : fFile(inFile), fFunction(inFunction), fLine(inLine)
    {
    }

    const char* GetFile() const { return fFile; }
    int32_t GetLine() const { return fLine; }
    // May be null.
    const char* GetFunction() const { return fFunction; }

private:
    const char* fFile;
    const char* fFunction;
    int32_t fLine;
};

// The location of the code that names it.
#define G_CODE_LOCATION GCodeLocation(__FILE__, __LINE__, __func__)
