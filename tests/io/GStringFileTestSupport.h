// Shared set-up of the string-file tests: the encodings a string file may
// name, fresh string pools for each test, fixtures of tests/data/lng copied
// into the test's own folder, and texts of the pools as UTF-16.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/GLanguageInfoCache.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "tests/io/GFixtureFileTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GPlatformStringTestBase.h"
#include "tests/support/GStringTestSupport.h"

namespace GStringFileTestSupport {

inline bool HasTable(const char* inLanguage)
{
    return GStringPool::sStringPoolTables.Find(GString(inLanguage)) != nullptr;
}

// The language table's text of the id, "<none>" when it has none (the
// table is not created).
inline std::u16string TextOf(const char* inLanguage, int32_t inID)
{
    GStringPoolTable* const* table = GStringPool::sStringPoolTables.Find(GString(inLanguage));
    if (table == nullptr)
        return u"<no table>";
    const GString* text = (*table)->FindStringForID(inID);
    return text != nullptr ? GStringTestSupport::Text(*text) : u"<none>";
}

class StringFileTestBase : public GStringTestSupport::GPlatformStringTestBase {
protected:
    void SetUp() override
    {
        GPlatformStringTestBase::SetUp();
        GStringPool::Initialize();
        fFolder = GTestSupport::TestFolder();
    }

    void TearDown() override
    {
        GLanguageInfoCache::SetInstance(nullptr);
        GStringPoolSupport::Finalize();
        GStringPool::Finalize();
        GPlatformStringTestBase::TearDown();
    }

    // Copies the tree tests/data/<inData>/<inFixture> into <test folder>/
    // <inFixture>; the copy's portable path.
    std::string CopyFixture(const std::string& inFixture, const char* inData = "lng") const
    {
        const std::filesystem::path source = std::filesystem::path(G_TEST_DATA_DIR) / inData / inFixture;
        const std::string target = fFolder + "/" + inFixture;
        std::filesystem::create_directories(GTestSupport::LinuxOf(target));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
            const std::string relative = std::filesystem::relative(entry.path(), source).generic_string();
            if (entry.is_directory())
                std::filesystem::create_directories(GTestSupport::LinuxOf(target + "/" + relative));
            else
                GTestSupport::WriteContent(target + "/" + relative,
                                           GFixtureFileTestSupport::FileBytesAt(entry.path()));
        }
        return target;
    }

    std::string fFolder;
};

}  // namespace GStringFileTestSupport
