// Shared helpers of the lock-file and preference-file tests: a fixture with
// the encodings, CR LF, the message texts and a fresh folder per test on
// drive C:, files made and read with plain Windows calls, caught exceptions,
// the longest wait of a scope lock, and another process holding a lock (the
// child "GLockFileHold" of GLockFileTest.cpp).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/GException.h"
#include "io/GLockByFile.h"
#include "io/GLockFile.h"
#include "io/GStringPool.h"
#include "platform/GPathName.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/support/FileTestSupport.h"

namespace GLockFileTestSupport {

using GTestSupport::ApiOf;
using GTestSupport::Exists;
using GTestSupport::FullDescriptionOf;
using GTestSupport::MakeFolder;
using GTestSupport::TextOf;
using GTestSupport::ThrownID;
using GTestSupport::WaitUntilExists;

inline GPathName PathOfApi(const std::string& inApiUtf8)
{
    GPathName path;
    path.SetNativePathString(GStringTestSupport::UTF8(inApiUtf8));
    return path;
}

// Writes the bytes as the whole file (created or emptied).
inline void WriteBytes(const GPathName& inPath, const std::string& inBytes)
{
    GTestSupport::MakeFile(inPath, inBytes);
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string ReadBytes(const GPathName& inPath)
{
    return GTestSupport::ContentOf(inPath);
}

inline void SetReadOnly(const GPathName& inPath, bool inReadOnly)
{
    const std::u16string api = ApiOf(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SetFileAttributesW(api.c_str(), inReadOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                           : (attributes & ~FILE_ATTRIBUTE_READONLY)));
}

// Sets the longest wait of GLockByFile for a scope.
class MaxWaitScope {
public:
    explicit MaxWaitScope(int32_t inMilliseconds) : fSaved(GLockByFile::GetMaxWait())
    {
        GLockByFile::SetMaxWait(inMilliseconds);
    }
    ~MaxWaitScope() { GLockByFile::SetMaxWait(fSaved); }
    MaxWaitScope(const MaxWaitScope&) = delete;
    MaxWaitScope& operator=(const MaxWaitScope&) = delete;

private:
    int32_t fSaved;
};

// Encodings, CR LF and message texts, and a fresh folder
// 'C:/locks/<suite>_<test>_<n>' for every test.
// The bytes of the file as its holder reads them through its own handle.
inline std::string ReadThrough(HANDLE inHolder)
{
    std::string bytes;
    SetFilePointer(inHolder, 0, nullptr, FILE_BEGIN);
    char piece[4096];
    DWORD read = 0;
    while (ReadFile(inHolder, piece, sizeof piece, &read, nullptr) && read > 0)
        bytes.append(piece, read);
    return bytes;
}

class GLockFileTestBase : public GDictTextTestSupport::GDictTextTestBase {
protected:
    void SetUp() override
    {
        GDictTextTestSupport::GDictTextTestBase::SetUp();
        GStringPool::Initialize();
        GException::Initialize();
        fRoot = GTestSupport::FreshTestFolder("C:/locks");
    }
    void TearDown() override
    {
        GStringPool::Finalize();
        GDictTextTestSupport::GDictTextTestBase::TearDown();
    }

    // A path below the test's folder.
    GPathName At(const char* inRelative) const { return fRoot / GPathName(inRelative); }

    GPathName fRoot;
};

// Another process holding a lock (GLockByFile, waiting) for the life of the
// object, until Release lets it unlock and end or Kill ends it with the lock
// still held. Exit codes of the child: 0 done, 11 an exception, 12 no
// release came.
class HeldByProcess : public GTestSupport::HeldByChildProcess {
public:
    HeldByProcess(const GPathName& inLockFile, GLockFile::LockType inType, const GPathName& inMarkerFolder)
        : HeldByChildProcess("GLockFileHold", {TextOf(inLockFile), std::to_string(inType)}, inMarkerFolder)
    {
    }
};

}  // namespace GLockFileTestSupport
