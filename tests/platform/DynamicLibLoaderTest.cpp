#include <gtest/gtest.h>

#include <string>

#include "platform/win32/PWin32DynamicLibLoaderImp.h"
#include "shim/Win32Shim.h"

namespace {

// Reaches the loader's protected operations, as a platform-neutral loader does.
class TestLoader : public PWin32DynamicLibLoaderImp {
public:
    using PWin32DynamicLibLoaderImp::FreeLibrary;
    using PWin32DynamicLibLoaderImp::GetLibraryFunction;
    using PWin32DynamicLibLoaderImp::LoadLibrary;
};

typedef int (*AddFunction)(int, int);

TEST(PWin32DynamicLibLoaderImp, LoadsLooksUpAndFrees)
{
    const std::u16string path = Win32Shim::ToWindowsPath(G_TEST_LIBRARY_PATH);
    for (const std::u16string& form : {path, u"\\\\?\\" + path}) {
        void* library = TestLoader::LoadLibrary(form.c_str());
        ASSERT_NE(library, nullptr) << Win32Shim::ToUtf8(form);
        auto add = reinterpret_cast<AddFunction>(TestLoader::GetLibraryFunction(library, "GTestLibAdd"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(20, 22), 42);
        auto value = static_cast<int*>(TestLoader::GetLibraryFunction(library, "GTestLibValue"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, 4711);
        EXPECT_EQ(TestLoader::GetLibraryFunction(library, "NoSuchFunction"), nullptr);
        TestLoader::FreeLibrary(library);
    }
}

TEST(PWin32DynamicLibLoaderImp, WhatIsNotThereGivesNull)
{
    EXPECT_EQ(TestLoader::LoadLibrary(u"C:\\missing\\library.dll"), nullptr);
    EXPECT_EQ(TestLoader::LoadLibrary(nullptr), nullptr);
    void* const none = nullptr;
    EXPECT_EQ(TestLoader::GetLibraryFunction(none, "GTestLibAdd"), nullptr);
    TestLoader::FreeLibrary(nullptr);  // nothing to release
}

}  // namespace
