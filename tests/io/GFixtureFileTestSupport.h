// The bytes of fixture files: any file, and the files under tests/data that
// the program's tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace GFixtureFileTestSupport {

// The file's bytes; a test failure (and no bytes) when it cannot be read.
inline std::string FileBytesAt(const std::filesystem::path& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    EXPECT_TRUE(file.good()) << inPath;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes of tests/data/<inRelative>.
inline std::string FixtureBytes(const std::string& inRelative)
{
    return FileBytesAt(std::filesystem::path(G_TEST_DATA_DIR) / inRelative);
}

}  // namespace GFixtureFileTestSupport
