// Volumes, drive types, the temporary folder and executable types of the
// Windows layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "shim/Win32ShimFiles.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/shim/win32/SettingsTestSupport.h"
#include "tests/support/TestRoot.h"

namespace FileVolumesTests {

using namespace FileTestSupport;

namespace {

// Installs other settings of the layer for one test.
TEST(Win32ShimVolumes, DrivesAreNtfsVolumesWithTheirOwnSerialNumbers)
{
    WCHAR name[64];
    WCHAR fileSystem[64];
    DWORD serial = 0;
    DWORD maximumLength = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetVolumeInformationW(u"C:\\", name, 64, &serial, &maximumLength, &flags, fileSystem, 64));
    EXPECT_EQ(std::u16string(fileSystem), u"NTFS");
    EXPECT_EQ(maximumLength, 255u);
    EXPECT_NE(flags & FILE_NAMED_STREAMS, 0u);
    EXPECT_NE(flags & FILE_CASE_PRESERVED_NAMES, 0u);
    DWORD otherSerial = 0;
    // The lower-case letter is accepted, and the outputs that are not wanted may be null.
    ASSERT_TRUE(GetVolumeInformationW(u"z:\\", nullptr, 0, &otherSerial, nullptr, nullptr, nullptr, 0));
    EXPECT_NE(serial, otherSerial);

    // A file's handle reports the serial number of its volume.
    const std::u16string path = TestFolder() + u"\\f.txt";
    WriteLinuxFile(Linux(path), "x");
    // An access of 0 asks for neither reading nor writing, which is enough to query the file's
    // information.
    File file(path, 0, 0, OPEN_EXISTING);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(file.Handle(), &info));
    EXPECT_EQ(info.dwVolumeSerialNumber, serial);

    // The root needs its closing backslash here; an existing folder that is not a root and a drive
    // that does not exist each get their own error.
    EXPECT_EQ(ErrorOf(GetVolumeInformationW(u"C:", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)),
              DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(ErrorOf(GetVolumeInformationW((TestFolder() + u"\\").c_str(), nullptr, 0, nullptr, nullptr, nullptr,
                                            nullptr, 0)),
              DWORD(ERROR_DIR_NOT_ROOT));
    EXPECT_EQ(ErrorOf(GetVolumeInformationW(u"Q:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)),
              DWORD(ERROR_PATH_NOT_FOUND));
    // "NTFS" needs five characters with its terminator, one more than the four offered.
    EXPECT_EQ(ErrorOf(GetVolumeInformationW(u"C:\\", name, 64, nullptr, nullptr, nullptr, fileSystem, 4)),
              DWORD(ERROR_BAD_LENGTH));
}

TEST(Win32ShimVolumes, AConnectedDriveAndItsShareAreOneRemoteVolume)
{
    // The server and share are spelled in three ways in this test, here, in the drive's setting
    // and in the UNC path, because names have to match whatever their case.
    const std::string share = Win32Shim::UncShareFolder("fileserver", "projects");
    std::filesystem::create_directories(share);
    WriteLinuxFile(share + "/plan.txt", "plan");
    SettingsTestSupport::SettingsScope settings;
    settings->NetworkDrives.push_back({'P', "\\\\FILESERVER\\projects", "someone"});
    settings.Apply();

    EXPECT_EQ(GetDriveTypeW(u"P:\\"), UINT(DRIVE_REMOTE));
    File byDrive(u"P:\\plan.txt", 0, FILE_SHARE_READ, OPEN_EXISTING);
    File byShare(u"\\\\FileServer\\Projects\\PLAN.TXT", 0, FILE_SHARE_READ, OPEN_EXISTING);
    // The volume's serial number and the two halves of the file index together identify a file, so
    // equal values show that both paths reached the same one.
    BY_HANDLE_FILE_INFORMATION a, b;
    ASSERT_TRUE(GetFileInformationByHandle(byDrive.Handle(), &a));
    ASSERT_TRUE(GetFileInformationByHandle(byShare.Handle(), &b));
    EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
    // Bit 0 stands for A:, so P: is bit 15.
    EXPECT_NE(GetLogicalDrives() & (1u << ('P' - 'A')), 0u);
}

TEST(Win32ShimVolumes, DriveTypesOfRootsSharesAndOverrides)
{
    // Only this share's folder is made. The case with the share "missing" has none, and a server
    // without a share is no root either.
    const std::string share = Win32Shim::UncShareFolder("server", "share");
    std::filesystem::create_directories(share);
    struct Case {
        const char16_t* Root;
        UINT Type;
    };
    // Unlike GetVolumeInformationW above, this call takes "c:" without a backslash. A folder below
    // a root counts as no root, even one that a drive may well have.
    const Case cases[] = {
        {u"C:\\", DRIVE_FIXED},
        {u"c:", DRIVE_FIXED},
        {u"Z:\\", DRIVE_FIXED},
        {u"Q:\\", DRIVE_NO_ROOT_DIR},
        {u"C:\\Windows\\", DRIVE_NO_ROOT_DIR},
        {u"\\\\server\\share\\", DRIVE_REMOTE},
        {u"\\\\server\\missing\\", DRIVE_NO_ROOT_DIR},
        {u"\\\\server\\", DRIVE_NO_ROOT_DIR},
        {nullptr, DRIVE_FIXED},  // the current folder's drive
    };
    for (const Case& test : cases)
        EXPECT_EQ(GetDriveTypeW(test.Root), test.Type) << (test.Root ? Win32Shim::ToUtf8(test.Root) : "null");

    // The override is given with a small letter and has to apply to C: all the same. R: gets its
    // type from the override alone.
    Win32Shim::SetDriveTypeOverride('c', DRIVE_CDROM);
    Win32Shim::SetDriveTypeOverride('R', DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeW(u"C:\\"), UINT(DRIVE_CDROM));
    EXPECT_EQ(GetDriveTypeW(u"R:\\"), UINT(DRIVE_REMOVABLE));
    // The overrides are kept by the layer and not by this test, so they have to be cleared or
    // later tests would see C: as a CD drive.
    Win32Shim::ClearDriveTypeOverrides();
    EXPECT_EQ(GetDriveTypeW(u"C:\\"), UINT(DRIVE_FIXED));
    // Only the bits of C: (2) and Z: (25) are compared; other drives may come and go with the
    // settings.
    EXPECT_EQ(GetLogicalDrives() & ((1u << ('C' - 'A')) | (1u << ('Z' - 'A'))),
              (1u << ('C' - 'A')) | (1u << ('Z' - 'A')));
}

TEST(Win32ShimVolumes, VolumePathsAndFreeSpace)
{
    WCHAR volume[64];
    // The path need not exist, as only its root is asked for.
    ASSERT_TRUE(GetVolumePathNameW(u"C:\\no\\such\\file.txt", volume, 64));
    EXPECT_EQ(std::u16string(volume), u"C:\\");
    const std::string share = Win32Shim::UncShareFolder("server", "share");
    std::filesystem::create_directories(share);
    ASSERT_TRUE(GetVolumePathNameW(u"\\\\Server\\Share\\dir\\f", volume, 64));
    // The root keeps the caller's spelling and not that of the folder on the disk.
    EXPECT_EQ(std::u16string(volume), u"\\\\Server\\Share\\");
    // The result "C:\" takes four characters with its terminator, so a buffer of three is one too
    // small.
    EXPECT_EQ(ErrorOf(GetVolumePathNameW(u"C:\\x", volume, 3)), DWORD(ERROR_FILENAME_EXCED_RANGE));

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // The space available to the caller can be less than the free space, as a file system may hold
    // some back, but it can never be more.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/file.txt", "x");
    // A folder is required: an existing file and a missing path fail with different errors.
    EXPECT_EQ(ErrorOf(GetDiskFreeSpaceExW((base + u"\\file.txt").c_str(), &available, nullptr, nullptr)),
              DWORD(ERROR_DIRECTORY));
    EXPECT_EQ(ErrorOf(GetDiskFreeSpaceExW((base + u"\\missing").c_str(), &available, nullptr, nullptr)),
              DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Win32ShimVolumes, TheTemporaryFolderIsInTheUsersProfileAndExists)
{
    WCHAR buffer[512];
    // On success the length leaves out the terminator, so the string can be built from it
    // directly.
    const DWORD length = GetTempPathW(512, buffer);
    const std::u16string temp(buffer, length);
    EXPECT_EQ(temp, u"C:\\Users\\" + W(Win32Shim::GetSettings().UserName) + u"\\AppData\\Local\\Temp\\");
    EXPECT_EQ(GetFileAttributesW(temp.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // With too small a buffer the result is the size needed, and that does count the terminator,
    // hence one more than before.
    EXPECT_EQ(GetTempPathW(4, buffer), length + 1);
}

void WriteBytes(const std::u16string& inPath, std::string inBytes)
{
    WriteLinuxFile(Linux(inPath), inBytes);
}

// An MZ header whose new-header offset is 0x40, followed by inSignature.
std::string Image(const std::string& inSignature)
{
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The offset is stored low byte first from 0x3C on, so this one byte is enough and the zeros
    // after it complete the number. The signature then starts at byte 64, right after the header.
    bytes[0x3C] = 0x40;
    return bytes + inSignature;
}

TEST(Win32ShimVolumes, BinaryTypesOfWindowsImagesAndNativePrograms)
{
    const std::u16string base = TestFolder();
    // The length of 6 is needed because the literals hold zero bytes; without it the string would
    // end after "PE". The 32-bit and 64-bit images differ only in the two bytes after the
    // signature.
    WriteBytes(base + u"\\pe32.exe", Image(std::string("PE\0\0\x4c\x01", 6)));
    WriteBytes(base + u"\\pe64.exe", Image(std::string("PE\0\0\x64\x86", 6)));
    WriteBytes(base + u"\\win16.exe", Image(std::string("NE\0\0\0\0", 6)));
    // An MZ header that leads to no known signature is a plain DOS program.
    WriteBytes(base + u"\\dos.exe", Image(std::string("\0\0\0\0\0\0", 6)));
    // The content is no image at all, so the type can come only from the file's extension.
    WriteBytes(base + u"\\old.pif", "anything");
    WriteBytes(base + u"\\text.txt", "just text");
    struct Case {
        std::u16string Path;
        DWORD Type;
    };
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // The last case is the running test program itself, a native binary whose expected type
    // follows from its pointer size.
    const Case cases[] = {
        {base + u"\\pe32.exe", SCS_32BIT_BINARY},
        {base + u"\\pe64.exe", SCS_64BIT_BINARY},
        {base + u"\\win16.exe", SCS_WOW_BINARY},
        {base + u"\\dos.exe", SCS_DOS_BINARY},
        {base + u"\\old.pif", SCS_PIF_BINARY},
        {Win32Shim::ToWindowsPath(self), sizeof(void*) == 8 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY},
    };
    for (const Case& test : cases) {
        // SCS_32BIT_BINARY is 0, so a start value of 0 would hide a call that never set the type;
        // 99 is none of the expected values.
        DWORD type = 99;
        EXPECT_TRUE(GetBinaryTypeW(test.Path.c_str(), &type)) << Win32Shim::ToUtf8(test.Path);
        EXPECT_EQ(type, test.Type) << Win32Shim::ToUtf8(test.Path);
    }
    DWORD type = 99;
    // An existing file that is no program and a missing file have to be told apart by their
    // errors.
    EXPECT_EQ(ErrorOf(GetBinaryTypeW((base + u"\\text.txt").c_str(), &type)), DWORD(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(ErrorOf(GetBinaryTypeW((base + u"\\missing.exe").c_str(), &type)), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace

}  // namespace FileVolumesTests
