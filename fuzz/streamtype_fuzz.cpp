// Stream type detection over any bytes: no input does harm.
#include "core/GException.h"
#include "fuzz/FuzzSupport.h"
#include "io/GMemoryInStream.h"
#include "io/GStreamSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    InstallProgramEncodings();
    try {
        // The stream reads the caller's buffer, which outlives it.
        const GBuffer bytes = Bytes(inData, inSize);
        GMemoryInStream stream(bytes);
        GStreamSupport::GetStreamType(stream);
    } catch (const GException&) {
    }
    return 0;
}
