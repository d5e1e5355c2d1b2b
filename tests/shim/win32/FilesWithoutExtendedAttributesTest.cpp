// The layer's calls on a folder whose file system stores no extended
// attributes (exFAT, NFSv3, CIFS without them; here the layer's call faults
// fail them): each call that would store something there succeeds with the
// file's content whole, keeping what the file system can hold (the
// read-only bit, a list, in the modes), or fails with the content untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <aclapi.h>
#include <windows.h>

#include "FileTestSupport.h"
#include "SecurityTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/FileSystemKinds.h"
#include "tests/support/TestRoot.h"

namespace FilesWithoutExtendedAttributesTests {

using namespace FileTestSupport;
using namespace SecurityTestSupport;
using namespace SettingsTestSupport;

namespace {

const char* const cOld = "the content before the call";

// The test's folder on drive C:, whose extended attributes fail from the
// first call with the error given (ERROR_NOT_SUPPORTED: a file system that
// stores none; ERROR_DISK_FULL: one with no room for them).
class FolderWithoutExtendedAttributes {
public:
    explicit FolderWithoutExtendedAttributes(DWORD inRefusal = ERROR_NOT_SUPPORTED) : fFolder(TestFolder())
    {
        Win32Shim::FailCallsFrom("ExtendedAttributes", 1, inRefusal,
                                 Win32Shim::ToUtf8(fFolder.substr(fFolder.find_last_of(u'\\') + 1)));
    }
    ~FolderWithoutExtendedAttributes() { Win32Shim::EndCallFaults(); }
    FolderWithoutExtendedAttributes(const FolderWithoutExtendedAttributes&) = delete;
    FolderWithoutExtendedAttributes& operator=(const FolderWithoutExtendedAttributes&) = delete;

    const std::u16string& Path() const { return fFolder; }

private:
    const std::u16string fFolder;
};

// The error of a write-open of an existing file.
DWORD WriteOpenError(const std::u16string& inPath)
{
    File file(inPath, GENERIC_WRITE, 0, OPEN_EXISTING);
    return file.IsOpen() ? ERROR_SUCCESS : file.Error();
}

// Opens the file as asked and writes "new" through the handle; the open's
// error (its last error on success must be inSuccessError).
DWORD OpenAndWrite(const std::u16string& inPath, DWORD inDisposition, DWORD inAttributes,
                   DWORD inSuccessError = ERROR_SUCCESS)
{
    File file(inPath, GENERIC_WRITE, 0, inDisposition, inAttributes);
    if (!file.IsOpen())
        return file.Error();
    EXPECT_EQ(inSuccessError, file.Error());
    EXPECT_TRUE(file.Write("new"));
    return ERROR_SUCCESS;
}

// A file elsewhere, where extended attributes are stored, holding "new",
// read-only and hidden, with a named stream.
std::u16string SourceWithStream()
{
    const std::string folder = GTestSupport::PrivateRootFolder() + "/volume with attributes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::u16string source = Win32Shim::ToWindowsPath(folder + "/source.txt");
    MakeFile(source, "new");
    {
        File stream(source + u":note", GENERIC_WRITE, 0, CREATE_NEW);
        EXPECT_TRUE(stream.Write("note"));
    }
    EXPECT_TRUE(SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    return source;
}

struct CallCase {
    const char* Name;
    DWORD Refusal;  // what the file system answers a stored attribute
    bool Exists;    // the file holds cOld before the call
    DWORD (*Call)(const std::u16string& inFile);
    DWORD Error;          // the call's
    const char* Content;  // the file's after the call (null: none)
    DWORD Attributes;     // as read after the call
};

std::ostream& operator<<(std::ostream& ioStream, const CallCase& inCase)
{
    return ioStream << inCase.Name;
}

const DWORD cPlain = FILE_ATTRIBUTE_ARCHIVE;
const DWORD cReadOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;

const CallCase cCalls[] = {
    {"CreateAlwaysOverAFile", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile, CREATE_ALWAYS, 0, ERROR_ALREADY_EXISTS); },
     ERROR_SUCCESS, "new", cPlain},
    {"CreateAlwaysReadOnlyAndHidden", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         return OpenAndWrite(inFile, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
                             ERROR_ALREADY_EXISTS);
     },
     ERROR_SUCCESS, "new", cReadOnly},
    {"NewHiddenFile", ERROR_NOT_SUPPORTED, false,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN); },
     ERROR_SUCCESS, "new", cPlain},
    {"NewReadOnlyFile", ERROR_NOT_SUPPORTED, false,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile, CREATE_NEW, FILE_ATTRIBUTE_READONLY); },
     ERROR_SUCCESS, "new", cReadOnly},
    {"SetReadOnly", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         const DWORD error = ErrorOf(SetFileAttributesW(inFile.c_str(), FILE_ATTRIBUTE_READONLY));
         EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), WriteOpenError(inFile));
         EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), ErrorOf(DeleteFileW(inFile.c_str())));
         return error;
     },
     ERROR_SUCCESS, cOld, cReadOnly},
    {"SetReadOnlyAndBackToNormal", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         EXPECT_TRUE(SetFileAttributesW(inFile.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
         const DWORD error = ErrorOf(SetFileAttributesW(inFile.c_str(), FILE_ATTRIBUTE_NORMAL));
         EXPECT_EQ(DWORD(ERROR_SUCCESS), WriteOpenError(inFile));
         return error;
     },
     ERROR_SUCCESS, cOld, cPlain},
    {"SetFileTime", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         File file(inFile, FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING);
         const FILETIME created = {0x11111111, 0x01C00000};
         const FILETIME written = {0x22222222, 0x01D00000};
         const DWORD error = ErrorOf(SetFileTime(file.Handle(), &created, nullptr, &written));
         FILETIME readBack = {};
         EXPECT_TRUE(GetFileTime(file.Handle(), nullptr, nullptr, &readBack));
         EXPECT_EQ(written.dwLowDateTime, readBack.dwLowDateTime);
         EXPECT_EQ(written.dwHighDateTime, readBack.dwHighDateTime);
         return error;
     },
     ERROR_SUCCESS, cOld, cPlain},
    {"NamedStreamOfAFile", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile + u":note", CREATE_ALWAYS, 0); },
     ERROR_NOT_SUPPORTED, cOld, cPlain},
    {"NamedStreamOfANewFile", ERROR_NOT_SUPPORTED, false,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile + u":note", CREATE_NEW, 0); }, ERROR_NOT_SUPPORTED,
     nullptr, INVALID_FILE_ATTRIBUTES},
    {"OwnersOnlyList", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         std::vector<BYTE> owner = ProcessUserSid();
         EXPLICIT_ACCESS_W entry = {};
         entry.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
         entry.grfAccessMode = SET_ACCESS;
         BuildTrusteeWithSidW(&entry.Trustee, owner.data());
         PACL list = nullptr;
         EXPECT_EQ(DWORD(ERROR_SUCCESS), SetEntriesInAclW(1, &entry, nullptr, &list));
         const DWORD error = SetNamedSecurityInfoW(const_cast<LPWSTR>(inFile.c_str()), SE_FILE_OBJECT,
                                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                   nullptr, nullptr, list, nullptr);
         LocalFree(list);
         struct stat fileStat;
         EXPECT_EQ(0, stat(Linux(inFile).c_str(), &fileStat));
         EXPECT_EQ(mode_t(0600), fileStat.st_mode & 0777);  // no other user reads or writes it
         return error;
     },
     ERROR_SUCCESS, cOld, cPlain},
    {"CopyOverAFile", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) { return ErrorOf(CopyFileW(SourceWithStream().c_str(), inFile.c_str(), FALSE)); },
     ERROR_SUCCESS, "new", cReadOnly},
    {"CopyToANewName", ERROR_NOT_SUPPORTED, false,
     [](const std::u16string& inFile) { return ErrorOf(CopyFileW(SourceWithStream().c_str(), inFile.c_str(), TRUE)); },
     ERROR_SUCCESS, "new", cReadOnly},
    {"MoveFromAnotherDrive", ERROR_NOT_SUPPORTED, true,
     [](const std::u16string& inFile) {
         const std::u16string source = SourceWithStream();
         const DWORD error =
             ErrorOf(MoveFileExW(source.c_str(), inFile.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
         EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(source.c_str()));
         return error;
     },
     ERROR_SUCCESS, "new", cReadOnly},
    // A file system that refuses to store an attribute: the call fails
    // before the content goes.
    {"CreateAlwaysWithoutRoom", ERROR_DISK_FULL, true,
     [](const std::u16string& inFile) { return OpenAndWrite(inFile, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN); },
     ERROR_DISK_FULL, cOld, cPlain},
    {"SetAttributesWithoutRoom", ERROR_DISK_FULL, true,
     [](const std::u16string& inFile) { return ErrorOf(SetFileAttributesW(inFile.c_str(), FILE_ATTRIBUTE_HIDDEN)); },
     ERROR_DISK_FULL, cOld, cPlain},
};

class Win32ShimWithoutExtendedAttributes : public testing::TestWithParam<CallCase> {};

TEST_P(Win32ShimWithoutExtendedAttributes, ACallKeepsTheContentWholeOrFailsBeforeIt)
{
    const CallCase& call = GetParam();
    const FolderWithoutExtendedAttributes folder(call.Refusal);
    const std::u16string file = folder.Path() + u"\\file.txt";
    if (call.Exists)
        MakeFile(file, cOld);
    EXPECT_EQ(call.Error, call.Call(file));
    if (call.Content)
        EXPECT_EQ(call.Content, ReadLinuxFile(Linux(file)));
    else
        EXPECT_FALSE(LinuxExists(Linux(file)));
    EXPECT_EQ(call.Attributes, GetFileAttributesW(file.c_str()));
    EXPECT_TRUE(Win32Shim::HasFailedCall()) << "no extended attribute was refused";
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32ShimWithoutExtendedAttributes, testing::ValuesIn(cCalls),
                         [](const testing::TestParamInfo<CallCase>& inInfo) { return inInfo.param.Name; });

// One trustee's rights in a list, inherited by what is made in a folder or not.
struct Grant {
    std::vector<BYTE> Sid;
    DWORD Rights;
    bool Inherited;
};

// Sets the object's own list, which inherits nothing.
DWORD SetList(const std::u16string& inPath, const std::vector<Grant>& inGrants)
{
    std::vector<EXPLICIT_ACCESS_W> entries(inGrants.size());
    for (size_t i = 0; i < inGrants.size(); ++i) {
        entries[i].grfAccessPermissions = inGrants[i].Rights;
        entries[i].grfAccessMode = SET_ACCESS;
        entries[i].grfInheritance = inGrants[i].Inherited ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
        BuildTrusteeWithSidW(&entries[i].Trustee, const_cast<BYTE*>(inGrants[i].Sid.data()));
    }
    PACL list = nullptr;
    DWORD error = SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &list);
    if (error == ERROR_SUCCESS)
        error = SetNamedSecurityInfoW(const_cast<LPWSTR>(inPath.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      list, nullptr);
    LocalFree(list);
    return error;
}

// The process's umask while one lives.
class UmaskScope {
public:
    explicit UmaskScope(mode_t inMask) : fBefore(umask(inMask)) {}
    ~UmaskScope() { umask(fBefore); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    const mode_t fBefore;
};

mode_t ModesOf(const std::u16string& inPath)
{
    struct stat objectStat;
    EXPECT_EQ(0, stat(Linux(inPath).c_str(), &objectStat));
    return objectStat.st_mode & 07777;
}

// The rights a list read back gives a trustee.
ACCESS_MASK RightsOf(const std::u16string& inPath, const std::vector<BYTE>& inTrustee)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetNamedSecurityInfoW(inPath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                          nullptr, nullptr, &list, nullptr, &descriptor));
    TRUSTEE_W trustee;
    BuildTrusteeWithSidW(&trustee, const_cast<BYTE*>(inTrustee.data()));
    ACCESS_MASK rights = 0;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetEffectiveRightsFromAclW(list, &trustee, &rights));
    LocalFree(descriptor);
    return rights;
}

// A list lives in the modes where they keep it at least as strict: for a
// folder, also for what is made in it, which gets modes of its own (a new
// item's, here 0644 and 0755). What they cannot keep fails, the modes as
// they were; what is read back is what the modes grant.
TEST(Win32ShimWithoutExtendedAttributes, AListLivesInTheModesOnlyWhereTheyKeepIt)
{
    const AdministratorSetting administrator(true);  // who may give an object to another owner
    const UmaskScope usual(022);
    const FolderWithoutExtendedAttributes base;
    const std::vector<BYTE> owner = ProcessUserSid();
    const std::vector<BYTE> everyone = SidOf(u"S-1-1-0");
    const std::u16string file = MakeFile(base.Path() + u"\\file.txt", cOld);
    ASSERT_EQ(mode_t(0644), ModesOf(file));
    EXPECT_EQ(cRead, RightsOf(file, everyone) & cRead);
    EXPECT_EQ(0u, RightsOf(file, everyone) & FILE_WRITE_DATA);

    // Owner and group have no place: only the object's own owner is taken.
    const std::vector<BYTE> administrators = SidOf(u"S-1-5-32-544");
    for (const std::vector<BYTE>* newOwner : {&administrators, &owner})
        EXPECT_EQ(newOwner == &owner ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_SUPPORTED),
                  SetNamedSecurityInfoW(const_cast<LPWSTR>(file.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                        const_cast<BYTE*>(newOwner->data()), nullptr, nullptr, nullptr));

    // Everyone may read and write: the file's modes open, never to executing.
    EXPECT_EQ(DWORD(ERROR_SUCCESS),
              SetList(file, {{owner, GENERIC_ALL, false}, {everyone, GENERIC_READ | GENERIC_WRITE, false}}));
    EXPECT_EQ(mode_t(0666), ModesOf(file));
    EXPECT_EQ(DWORD(FILE_WRITE_DATA), RightsOf(file, everyone) & FILE_WRITE_DATA);

    struct FolderCase {
        const char16_t* Name;
        std::vector<Grant> Grants;
        DWORD Error;
        mode_t Modes;  // after the call
    };
    const DWORD readAndEnter = GENERIC_READ | GENERIC_EXECUTE;
    const FolderCase cases[] = {
        // Everyone enters and reads what is made there: a new item's modes keep it.
        {u"Shared", {{owner, GENERIC_ALL, true}, {everyone, readAndEnter, true}}, ERROR_SUCCESS, 0755},
        // Everyone enters, but what is made there is to be the owner's
        // alone: a new item's modes would let everyone read it.
        {u"Entered", {{owner, GENERIC_ALL, true}, {everyone, readAndEnter, false}}, ERROR_NOT_SUPPORTED, 0755},
        // Only the owner enters.
        {u"Private", {{owner, GENERIC_ALL, true}}, ERROR_SUCCESS, 0700},
        // What is made there is to be read only, also by its owner.
        {u"Closed", {{owner, readAndEnter, true}}, ERROR_NOT_SUPPORTED, 0755},
    };
    for (const FolderCase& folderCase : cases) {
        SCOPED_TRACE(Win32Shim::ToUtf8(folderCase.Name));
        const std::u16string folder = base.Path() + u"\\" + folderCase.Name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        EXPECT_EQ(folderCase.Error, SetList(folder, folderCase.Grants));
        EXPECT_EQ(folderCase.Modes, ModesOf(folder));
        EXPECT_EQ((folderCase.Modes & 1) != 0, (RightsOf(folder, everyone) & FILE_TRAVERSE) != 0);
    }
    EXPECT_TRUE(Win32Shim::HasFailedCall());
}

// A file system that keeps no user attributes and takes a change of modes
// without keeping it (exFAT over FUSE; here ramfs, whose changes of modes
// the layer's call faults make keep nothing): the read-only bit set there
// is told not kept, and a copy of a read-only file is made all the same,
// without it.
TEST(Win32ShimWithoutExtendedAttributes, ModesThatKeepNothingTellTheReadOnlyBitUnkept)
{
    const GTestSupport::FolderOnFileSystem folder(GTestSupport::FileSystemKind::WithoutAttributes, TestFolder());
    if (folder.RanInChild())
        return;
    const std::u16string source = SourceWithStream();
    const std::u16string file = MakeFile(folder.Path() + u"\\file.txt", cOld);
    const std::u16string leaf = folder.Path().substr(folder.Path().find_last_of(u'\\') + 1);
    Win32Shim::FailCallsFrom("FileModes", 1, ERROR_NOT_SUPPORTED, Win32Shim::ToUtf8(leaf));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), ErrorOf(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY)));
    EXPECT_EQ(cPlain, GetFileAttributesW(file.c_str()));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), WriteOpenError(file));

    const std::u16string copy = folder.Path() + u"\\copy.txt";
    EXPECT_EQ(DWORD(ERROR_SUCCESS), ErrorOf(CopyFileW(source.c_str(), copy.c_str(), TRUE)));
    EXPECT_EQ("new", ReadLinuxFile(Linux(copy)));
    EXPECT_EQ(cPlain, GetFileAttributesW(copy.c_str()));
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
}

}  // namespace
}  // namespace FilesWithoutExtendedAttributesTests
