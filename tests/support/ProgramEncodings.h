// The encodings a string needs (UTF-16, ASCII, UTF-8), installed once for a
// program that does not start the framework: the benchmarks and the fuzz
// targets. What is installed already stays.
#pragma once

#include "core/GASCIIEncoding.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace GTestSupport {

inline void InstallProgramEncodings()
{
    static const bool sInstalled = [] {
        if (GUnicodeEncoding::GetInstance() == nullptr || GUnicodeEncoding::GetInstance()->GetCharCodes() == nullptr)
            GUnicodeEncoding::Initialize();
        if (GUnicodeEncoding::GetInstance() == nullptr)
            GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        if (GASCIIEncoding::GetInstance() == nullptr)
            GASCIIEncoding::SetInstance(new GASCIIEncoding);
        if (GUTF8Encoding::GetInstance() == nullptr)
            GUTF8Encoding::SetInstance(new GUTF8Encoding);
        return true;
    }();
    (void)sInstalled;
}

}  // namespace GTestSupport
