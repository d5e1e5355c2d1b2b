// Shared helpers of the exception tests: a fixture with the strings, the
// string pools and the framework's message texts, and readers of texts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/GException.h"
#include "core/GString.h"
#include "io/GLngString.h"
#include "io/GStringPool.h"
#include "tests/support/GStringTestSupport.h"

namespace GExceptionTestSupport {

// The text as ASCII, other characters as '?' (GTestSupport::AsciiOf).
inline std::string Plain(const GString& inText)
{
    return GTestSupport::AsciiOf(inText);
}

inline std::string Readable(const GLngString& inMessage)
{
    return Plain(inMessage.GetReadableString());
}

class GExceptionTestBase : public GStringTestSupport::GStringTestBase {
protected:
    void SetUp() override
    {
        GStringPool::Initialize();
        GException::Initialize();
    }
    void TearDown() override { GStringPool::Finalize(); }
};

}  // namespace GExceptionTestSupport
