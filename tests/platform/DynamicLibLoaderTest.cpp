/*
 * Loads a real library through the Windows loader, calls a function and reads a value found in it
 * by name, and checks that missing files and names give null. TestLoader opens the loader's
 * protected operations to the tests, and ExpectUsable is the check shared by those that load
 * successfully. Every successful load is matched by one FreeLibrary, which must come after the
 * last use of the looked-up pointers because they lead into the library.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/GPathName.h"
#include "platform/win32/PWin32DynamicLibLoaderImp.h"
#include "shim/Win32Shim.h"
#include "tests/platform/GPathNameTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TestRoot.h"

namespace {
namespace DynamicLibLoaderTestLocal {

// Reaches the loader's protected operations, as a platform-neutral loader does.
class TestLoader : public PWin32DynamicLibLoaderImp {
public:
    using PWin32DynamicLibLoaderImp::FreeLibrary;
    using PWin32DynamicLibLoaderImp::GetLibraryFunction;
    using PWin32DynamicLibLoaderImp::LoadLibrary;
};

// Must match the real signature of GTestLibAdd, since the cast from an untyped pointer is not
// checked.
typedef int (*AddFunction)(int, int);

class PWin32DynamicLibLoaderImpTest : public GStringTestSupport::GStringTestBase {
protected:
    // A failed ASSERT leaves only this function, so the calling test goes on to its FreeLibrary.
    static void ExpectUsable(void* inLibrary)
    {
        ASSERT_NE(inLibrary, nullptr);
        auto add = reinterpret_cast<AddFunction>(TestLoader::GetLibraryFunction(inLibrary, "GTestLibAdd"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(20, 22), 42);
        auto value = static_cast<int*>(TestLoader::GetLibraryFunction(inLibrary, "GTestLibValue"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, 4711);
        EXPECT_EQ(TestLoader::GetLibraryFunction(inLibrary, "NoSuchFunction"), nullptr);
    }
};

TEST_F(PWin32DynamicLibLoaderImpTest, LoadsLooksUpAndFrees)
{
    const GPathName path = GPathNameTestSupport::NativePath(Win32Shim::ToWindowsPath(G_TEST_LIBRARY_PATH));
    void* library = TestLoader::LoadLibrary(path);
    ExpectUsable(library);
    // Two loads need two releases; the second load is the same module.
    void* again = TestLoader::LoadLibrary(path);
    EXPECT_EQ(again, library);
    TestLoader::FreeLibrary(again);
    TestLoader::FreeLibrary(library);
}

// A path of 247 characters or more reaches the system only in its long-path
// form: the loader must hand over the path's API form.
TEST_F(PWin32DynamicLibLoaderImpTest, LoadsThroughALongPath)
{
    const std::string root = GTestSupport::PrivateRootFolder() + "/drive_c";
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(GTestSupport::PrivateRootFolder());
    if (!whyNot.empty())
        GTEST_SKIP() << "a library on C: cannot be loaded: " << whyNot;
    std::string folder = root;
    std::u16string native = u"C:";
    // Both spellings grow together and keep naming the same folder. Each part adds 27 characters
    // to the initial 2, so ten rounds give 272.
    while (native.size() < 260) {
        folder += "/folder_of_a_long_path_name";
        native += u"\\folder_of_a_long_path_name";
    }
    std::filesystem::create_directories(folder);
    // A copy left by an earlier run is replaced instead of making the call fail.
    std::filesystem::copy_file(G_TEST_LIBRARY_PATH, folder + "/library.dll",
                               std::filesystem::copy_options::overwrite_existing);
    native += u"\\library.dll";

    const GPathName path = GPathNameTestSupport::NativePath(native);
    // Makes sure that the long form is really in play before the load is judged.
    ASSERT_EQ(GStringTestSupport::Text(path.GetWin32APIPathString()), u"\\\\?\\" + native);
    void* library = TestLoader::LoadLibrary(path);
    ExpectUsable(library);
    TestLoader::FreeLibrary(library);
}

TEST_F(PWin32DynamicLibLoaderImpTest, WhatIsNotThereGivesNull)
{
    EXPECT_EQ(TestLoader::LoadLibrary(GPathName("C:/missing/library.dll")), nullptr);
    // An empty path is answered with null, just like a missing file.
    EXPECT_EQ(TestLoader::LoadLibrary(GPathName()), nullptr);
    void* const none = nullptr;
    EXPECT_EQ(TestLoader::GetLibraryFunction(none, "GTestLibAdd"), nullptr);
    TestLoader::FreeLibrary(nullptr);  // nothing to release
}

}  // namespace DynamicLibLoaderTestLocal
}  // namespace
