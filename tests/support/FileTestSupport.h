// Helpers for tests of files: paths in the portable form the framework takes
// ("C:/folder/name"), their Windows and Linux forms, a fresh folder for each
// test, plain access to what the layer wrote, and the system error a
// framework call raises.
//
// The functions declared here are in g_testmain; the inline ones use the
// framework (gcore, gplatform), which every program that includes this header
// links.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"

namespace GTestSupport {

// The Windows form of a portable path: '\\' for '/', in UTF-16.
std::u16string ApiOf(const std::string& inPortable);
// The Linux path the layer maps a portable path to (a test failure when it
// maps to none).
std::string LinuxOf(const std::string& inPortable);

// "C:/<suite>_<test>", made empty for the running test.
std::string TestFolder();

// Writes or reads a whole file directly, bypassing the framework.
void WriteContent(const std::string& inPortable, const std::string& inContent);
std::string ReadContent(const std::string& inPortable);

// True when no handle holds the file: an open that shares nothing succeeds.
bool IsClosedEverywhere(const std::string& inPortable);

inline GPathName PathOf(const std::string& inPortable)
{
    return GPathName(inPortable.c_str());
}

inline std::string Text(const GBuffer& inBuffer)
{
    return std::string(reinterpret_cast<const char*>(inBuffer.GetPtr()), static_cast<size_t>(inBuffer.GetLength()));
}

// The Windows error code the call raises as PWin32SystemException; 0 when it
// raises nothing, minus the id of any other framework exception.
template <class Call>
int32_t SystemErrorOf(Call inCall)
{
    try {
        inCall();
    } catch (const PWin32SystemException& e) {
        EXPECT_EQ(e.GetExceptionID(), 40073);
        return e.GetSystemErrorCode();
    } catch (const GException& e) {
        return -e.GetExceptionID();
    }
    return 0;
}

}  // namespace GTestSupport
