// A fixture for tests of text as the Windows platform writes it: the
// encodings of the string tests, the platform encodings (the system code page
// 1252 and Shift-JIS) and the platform line end CR LF.
#pragma once

#include <optional>

#include "io/GPlatformEncodingFactory.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/LineEndScope.h"

namespace GTestSupport {

// Installs the platform encoding factory for the suite unless the framework
// has one (and removes only the one it installed), and sets CR LF for each
// test, putting the previous line end back afterwards.
class GPlatformTextTestBase : public GStringTestSupport::GStringTestBase {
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
    void SetUp() override { fLineEnd.emplace(true, true); }
    void TearDown() override { fLineEnd.reset(); }

private:
    static inline bool sMadeFactory = false;
    std::optional<LineEndScope> fLineEnd;
};

}  // namespace GTestSupport
