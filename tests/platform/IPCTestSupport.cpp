/*
 * Gives the inter-process tests a running framework, a simulated Windows version, byte-level
 * access to shared memory and an outside view of kernel objects. The probes come in pairs: a
 * function starts a child process by its registered name, and the child answers through its exit
 * code. The object names and payloads built here let a test address or fill shared objects without
 * going through the class under test.
 */
#include "tests/platform/IPCTestSupport.h"

#include <aclapi.h>
#include <sddl.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "platform/GSessionInfo.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"

namespace IPCTestSupport {

void FrameworkSuite::SetUpTestSuite()
{
    GBasicFrameworkCoreLayer::Initialize();
}

void FrameworkSuite::TearDownTestSuite()
{
    GBasicFrameworkCoreLayer::Finalize();
}

ChildFramework::ChildFramework()
{
    GBasicFrameworkCoreLayer::Initialize();
}

ChildFramework::~ChildFramework()
{
    // Runs when the child's body returns; a child that ends through _exit, as one dying with a
    // lock does, skips it.
    GBasicFrameworkCoreLayer::Finalize();
}

const std::vector<WindowsVersion>& Versions()
{
    // Built on the first call, so no other file depends on the order of static initialisation.
    // Tests pass a row's index to their child as text, so the order must be the same in both
    // processes.
    static const std::vector<WindowsVersion> sVersions = {
        {"Win5_0", 5, 0, 1, 3003},   {"Win5_0Server", 5, 0, 3, 3004}, {"Win5_1", 5, 1, 1, 3005},
        {"Win5_2", 5, 2, 1, 3007},   {"Win5_2Server", 5, 2, 3, 3008}, {"Win6_0", 6, 0, 1, 3009},
        {"Win6_1", 6, 1, 1, 3011},   {"Win5_3OtherNT", 5, 3, 1, 3000},
    };
    return sVersions;
}

void RunAs(const WindowsVersion& inVersion)
{
    // Starts from the current settings so that those not tied to the version survive.
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.OsMajorVersion = inVersion.fMajor;
    settings.OsMinorVersion = inVersion.fMinor;
    settings.OsProductType = inVersion.fProductType;
    settings.OsPlatformId = VER_PLATFORM_WIN32_NT;
    Win32Shim::SetSettings(settings);
}

std::string VersionName(const testing::TestParamInfo<size_t>& inInfo)
{
    return Versions()[inInfo.param].fName;
}

int32_t CurrentSessionID()
{
    return GSessionInfo::GetInstance()->GetCurrentSessionID();
}

std::string SessionObjectPath()
{
    return GTestSupport::StringOf(GSessionInfo::GetInstance()->GetMemoryPath(CurrentSessionID()));
}

std::string QueueName(int32_t inOwner, int32_t inNumber)
{
    // Owner 12 and number 3 give the session prefix followed by "OrvShDP12MQ3".
    return SessionObjectPath() + "OrvShDP" + std::to_string(inOwner) + "MQ" + std::to_string(inNumber);
}

GBuffer FilledPayload(int32_t inLength)
{
    GBuffer data;
    data.SetLength(inLength);
    std::memset(data.GetWritePtr(), 'x', static_cast<size_t>(inLength));
    return data;
}

RawMapping::RawMapping(const std::string& inName)
{
    fMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, inName.c_str());
    // Length 0 maps the whole object. If either call fails fView stays null, so callers check
    // IsOpen before reading or writing.
    if (fMapping)
        fView = static_cast<unsigned char*>(MapViewOfFile(fMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

RawMapping::RawMapping(const std::string& inName, DWORD inBytes)
{
    // When the name already exists, the existing mapping is opened with its own size and inBytes
    // has no effect.
    fMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, inBytes, inName.c_str());
    if (fMapping)
        fView = static_cast<unsigned char*>(MapViewOfFile(fMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
}

RawMapping::~RawMapping()
{
    if (fView)
        UnmapViewOfFile(fView);
    if (fMapping)
        CloseHandle(fMapping);
}

int32_t RawMapping::ReadInt32(size_t inOffset) const
{
    const unsigned char* bytes = fView + inOffset;
    // Low byte first: 2C 01 00 00 reads as 300. Widening to unsigned before the shift keeps a top
    // byte of 80 or more from overflowing a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

void RawMapping::WriteInt32(size_t inOffset, int32_t inValue)
{
    const uint32_t value = static_cast<uint32_t>(inValue);
    for (size_t i = 0; i < 4; ++i)
        fView[inOffset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Argument: a mutex name. Exit code: see ProbeMutex.
G_TEST_CHILD(IPCProbeMutex)
{
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, inArguments.at(0).c_str());
    // Codes from 100 up lie outside the three probe results, so an unexpected failure matches none
    // of them.
    if (!mutex)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? cMutexAbsent : 100;
    // A zero timeout asks without waiting. An abandoned mutex is also acquired by the wait, so it
    // is released below like a free one.
    const DWORD result = WaitForSingleObject(mutex, 0);
    int code = 101;
    if (result == WAIT_TIMEOUT) {
        code = cMutexHeld;
    } else if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        code = ReleaseMutex(mutex) ? cMutexFree : 102;
    }
    CloseHandle(mutex);
    return code;
}

// Argument: a mapping name. Exit code 0 when it opens, 1 when it does not.
G_TEST_CHILD(IPCProbeMapping)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, inArguments.at(0).c_str());
    if (!mapping)
        return 1;
    CloseHandle(mapping);
    return 0;
}

int ProbeMutex(const std::string& inName)
{
    // A child is needed because a mutex is recursive: the owning thread would get it again and see
    // it as free.
    return GTestSupport::RunChild("IPCProbeMutex", {inName});
}

bool OtherProcessFindsMapping(const std::string& inName)
{
    return GTestSupport::RunChild("IPCProbeMapping", {inName}) == 0;
}

ObjectSharing SharingOf(const std::string& inName)
{
    HANDLE object = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, inName.c_str());
    // Windows reports an invalid handle when the name belongs to another kind of object, here
    // perhaps a mapping.
    if (!object && GetLastError() == ERROR_INVALID_HANDLE)
        object = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, inName.c_str());
    if (!object)
        return cObjectMissing;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list points into the descriptor, which therefore is freed only after the loop; the
    // object's handle is no longer needed.
    const DWORD error = GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                        nullptr, &descriptor);
    CloseHandle(object);
    if (error != ERROR_SUCCESS)
        return cObjectMissing;
    PSID users = nullptr;
    // S-1-5-11 is the well-known SID of authenticated users.
    ConvertStringSidToSidW(u"S-1-5-11", &users);
    ObjectSharing sharing = cMakerOnly;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(list, i, &entry) && EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, users))
            sharing = cEveryUser;
    }
    LocalFree(users);
    LocalFree(descriptor);
    return sharing;
}

}  // namespace IPCTestSupport
