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

inline std::string Readable(const GLngString& inMessage)
{
    return GTestSupport::AsciiOf(inMessage.GetReadableString());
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
