// A fixture for tests of texts as the platform reads and writes them: the
// encodings of the string tests, the platform encoding factory (system code
// page 1252 and Shift-JIS) and the platform line end CR LF, each restored
// afterwards.
#pragma once

#include "io/GPlatformEncodingFactory.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/LineEndScope.h"

namespace GStringTestSupport {

// Installs the platform encoding factory for the suite unless one is there
// (and removes only the one it installed), and sets the line end CR LF for
// each test (restored when the test's fixture ends).
class GPlatformStringTestBase : public GStringTestBase {
protected:
    static void SetUpTestSuite()
    {
        GStringTestBase::SetUpTestSuite();
        sMadeFactory = GPlatformEncodingFactory::GetInstance() == nullptr;
        if (sMadeFactory)
            GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
    }
    static void TearDownTestSuite()
    {
        if (sMadeFactory)
            GPlatformEncodingFactory::SetInstance(nullptr);
        GStringTestBase::TearDownTestSuite();
    }

    static inline bool sMadeFactory = false;
    GTestSupport::LineEndScope fLineEnd;
};

}  // namespace GStringTestSupport
