// Named streams ("file:name") and their listing through NtQueryInformationFile.
//
// Linux files have a single stream. The layer keeps the named streams of an
// object as plain files in a stream store of its own, the folder
// <root>/streams/<id>; the object names its store by the extended attribute
// "user.win32shim.streams" (the id, 32 hexadecimal digits). The link
// therefore follows the object through renames; deleting, copying and moving
// across volumes through the layer remove or copy the store. Each stream
// file is named by the hexadecimal UTF-8 bytes of the stream's name as it
// was created; names are looked up ignoring case. A stream's file carries
// its own share modes and locks, as each stream of a Windows file does.
// A file system without extended attributes can name no store: its files
// have no named streams, making one fails with ERROR_NOT_SUPPORTED, and a
// copy to it carries the main data alone, as Windows' copy to a file
// system without streams does.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "ExtendedAttributes.h"
#include "FileSystem.h"
#include "FolderListing.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileStreamsLocal {

const char* const cStoreName = "user.win32shim.streams";
const size_t cIdLength = 32;

std::string RootFolder()
{
    std::string root = GetSettings().RootFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// The stores' folder as the layer reaches it (through the user's default
// root held, SharedFolders::ReachRoot, which makes a missing root where
// inMake is set); empty, with the error in outRefused, where the root is
// not the user's own.
std::string StoresFolder(DWORD& outRefused, bool inMake = false)
{
    std::string stores = RootFolder() + "/streams";
    outRefused = SharedFolders::ReachRoot(stores, inMake);
    return outRefused == ERROR_SUCCESS ? stores : std::string();
}

std::string StoresFolder()
{
    DWORD refused = ERROR_SUCCESS;
    return StoresFolder(refused);
}

bool IsId(const std::string& inText)
{
    if (inText.size() != cIdLength)
        return false;
    for (char c : inText)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The id of the object's store; empty when it has none (*outUnstored, when
// given, set where its file system stores no extended attributes).
std::string ReadId(const std::string& inMainLinuxPath, bool* outUnstored = nullptr)
{
    char buffer[cIdLength + 1] = {};
    const ssize_t length = ExtendedAttributes::Get(inMainLinuxPath, cStoreName, buffer, cIdLength);
    if (length < 0 && outUnstored && ExtendedAttributes::Unsupported(errno))
        *outUnstored = true;
    if (length != static_cast<ssize_t>(cIdLength))
        return std::string();
    const std::string id(buffer, cIdLength);
    return IsId(id) ? id : std::string();
}

std::string Hex(const std::string& inBytes)
{
    static const char cDigits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char byte : inBytes) {
        result += cDigits[byte >> 4];
        result += cDigits[byte & 15];
    }
    return result;
}

bool FromHex(const std::string& inHex, std::string& outBytes)
{
    if (inHex.size() % 2 != 0)
        return false;
    outBytes.clear();
    for (size_t i = 0; i < inHex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = inHex[k];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else
                return false;
        }
        outBytes += static_cast<char>(value);
    }
    return true;
}

std::string NewId()
{
    unsigned char bytes[cIdLength / 2] = {};
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (errno != EINTR)
            break;
    }
    return Hex(std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)));
}

// Makes a store (the folder inStore) where it is missing, with the folders
// above it: the layer's root by its own rules, as every first call makes it
// (SharedFolders::OpenTop: the user's alone, and at the user's default
// place used only where it is hers), the stores' folder and the store every
// user's to enter (mode 0755), each whatever the umask. A Windows error.
DWORD MakeStore(const std::string& inStore)
{
    std::string root = RootFolder();
    struct stat status {};
    DWORD error = ERROR_SUCCESS;
    const int top = SharedFolders::OpenTop(&root[0], true, SharedFolders::cPrivateRootMode, status, error);
    if (top < 0)
        return error;
    close(top);
    std::string store = inStore;
    return SharedFolders::MakeFolders(&store[0]) ? DWORD(ERROR_SUCCESS) : ErrorFromErrno(errno);
}

// The store's stream files with their decoded names.
std::vector<std::pair<std::string, std::string>> StoreEntries(const std::string& inFolder)
{
    std::vector<std::pair<std::string, std::string>> entries;  // (file name, stream name)
    FolderListing folder(inFolder.c_str());
    if (!folder)
        return entries;
    while (dirent* entry = folder.Next()) {
        std::string name;
        if (entry->d_name[0] != '.' && FromHex(entry->d_name, name))
            entries.emplace_back(entry->d_name, name);
    }
    return entries;
}

DWORD CopyContent(const std::string& inSource, const std::string& inTarget)
{
    const int source = open(inSource.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return ErrorFromErrno(errno);
    const int target = open(inTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (target < 0) {
        const int failure = errno;
        close(source);
        return ErrorFromErrno(failure);
    }
    DWORD error = ERROR_SUCCESS;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                error = ErrorFromErrno(errno);
            break;
        }
        ssize_t written = 0;
        while (written < got) {
            const ssize_t put = write(target, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                error = ErrorFromErrno(errno);
                break;
            }
            written += put;
        }
        if (error != ERROR_SUCCESS)
            break;
    }
    close(source);
    close(target);
    return error;
}

}  // namespace FileStreamsLocal

DWORD StreamFile(const std::string& inMainLinuxPath, const std::string& inStreamName, bool inCreate,
                 std::string& outLinuxPath, bool& outExists)
{
    using namespace FileStreamsLocal;
    outExists = false;
    outLinuxPath.clear();
    // The stores lie in the layer's root: in the user's default root only
    // where that is the user's own.
    DWORD refused = ERROR_SUCCESS;
    const std::string stores = StoresFolder(refused, inCreate);
    if (refused != ERROR_SUCCESS)
        return refused;
    const std::string fileName = Hex(inStreamName);
    if (fileName.size() > 255)
        return ERROR_FILENAME_EXCED_RANGE;
    bool unstored = false;
    std::string id = ReadId(inMainLinuxPath, &unstored);
    if (id.empty()) {
        if (!inCreate)
            return ERROR_SUCCESS;
        if (unstored)
            return ERROR_NOT_SUPPORTED;
        id = NewId();
        if (ExtendedAttributes::Set(inMainLinuxPath, cStoreName, id.data(), id.size(), XATTR_CREATE) != 0) {
            if (errno != EEXIST)
                return ErrorFromErrno(errno);
            id = ReadId(inMainLinuxPath);  // another handle gave it a store meanwhile
            if (id.empty())
                return ERROR_GEN_FAILURE;
        }
    }
    const std::string folder = stores + "/" + id;
    if (inCreate) {
        const DWORD failure = MakeStore(folder);
        if (failure != ERROR_SUCCESS)
            return failure;
    }
    const std::u16string wanted = ToUtf16(inStreamName);
    for (const auto& entry : StoreEntries(folder)) {
        if (SameNameIgnoringCase(ToUtf16(entry.second), wanted)) {
            outLinuxPath = folder + "/" + entry.first;
            outExists = true;
            return ERROR_SUCCESS;
        }
    }
    outLinuxPath = folder + "/" + fileName;
    return ERROR_SUCCESS;
}

std::vector<StreamEntry> ListStreams(const std::string& inMainLinuxPath)
{
    using namespace FileStreamsLocal;
    std::vector<StreamEntry> result;
    const std::string id = ReadId(inMainLinuxPath);
    const std::string stores = id.empty() ? std::string() : StoresFolder();
    if (stores.empty())
        return result;
    const std::string folder = stores + "/" + id;
    for (const auto& entry : StoreEntries(folder)) {
        struct stat streamStat;
        const std::string path = folder + "/" + entry.first;
        if (stat(path.c_str(), &streamStat) != 0)
            continue;
        result.push_back(StreamEntry{ToUtf16(entry.second), static_cast<ULONGLONG>(streamStat.st_size), path});
    }
    return result;
}

std::string StreamStoreOf(const std::string& inMainLinuxPath)
{
    const std::string id = FileStreamsLocal::ReadId(inMainLinuxPath);
    const std::string stores = id.empty() ? std::string() : FileStreamsLocal::StoresFolder();
    return stores.empty() ? std::string() : stores + "/" + id;
}

void RemoveStreamStore(const std::string& inStoreFolder)
{
    if (inStoreFolder.empty())
        return;
    for (const auto& entry : FileStreamsLocal::StoreEntries(inStoreFolder))
        unlink((inStoreFolder + "/" + entry.first).c_str());
    rmdir(inStoreFolder.c_str());
}

void DropStore(const std::string& inStore) noexcept
{
    try {
        RemoveStreamStore(inStore);
    } catch (const std::bad_alloc&) {
    }
}

void RemoveMade(const std::string& inLinuxPath) noexcept
{
    std::string store;
    try {
        store = StreamStoreOf(inLinuxPath);
    } catch (const std::bad_alloc&) {
    }
    unlink(inLinuxPath.c_str());
    DropStore(store);
}

DWORD CopyStreams(const std::string& inSourceLinuxPath, const std::string& inTargetLinuxPath)
{
    using namespace FileStreamsLocal;
    const std::vector<StreamEntry> streams = ListStreams(inSourceLinuxPath);
    const std::string oldStore = StreamStoreOf(inTargetLinuxPath);
    if (!oldStore.empty() && oldStore != StreamStoreOf(inSourceLinuxPath))
        RemoveStreamStore(oldStore);
    ExtendedAttributes::Remove(inTargetLinuxPath, cStoreName);
    for (const StreamEntry& stream : streams) {
        std::string targetPath;
        bool exists = false;
        DWORD error = StreamFile(inTargetLinuxPath, ToUtf8(stream.Name), true, targetPath, exists);
        if (error == ERROR_NOT_SUPPORTED)
            return ERROR_SUCCESS;  // the target's file system keeps no streams
        if (error == ERROR_SUCCESS)
            error = CopyContent(stream.LinuxPath, targetPath);
        if (error != ERROR_SUCCESS)
            return error;
    }
    return ERROR_SUCCESS;
}

}  // namespace FileSystem
}  // namespace Win32Shim

extern "C" NTSTATUS NTAPI NtQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock,
                                                 PVOID FileInformation, ULONG Length,
                                                 FILE_INFORMATION_CLASS FileInformationClass)
{
    if (!IoStatusBlock)
        return STATUS_INVALID_PARAMETER;
    IoStatusBlock->Information = 0;
    auto file = Win32Shim::FileSystem::FindFile(FileHandle);
    NTSTATUS status = STATUS_SUCCESS;
    if (!file)
        status = STATUS_INVALID_HANDLE;
    else if (FileInformationClass != FileStreamInformation)
        status = STATUS_INVALID_INFO_CLASS;
    else if (!FileInformation && Length > 0)
        status = STATUS_INVALID_PARAMETER;
    if (status != STATUS_SUCCESS) {
        IoStatusBlock->Status = status;
        return status;
    }

    // The records: the main data first (files only), then the named streams.
    struct Record {
        std::u16string Name;
        ULONGLONG Size;
    };
    std::vector<Record> records;
    const std::string mainPath = file->IsStream ? file->MainLinuxPath : file->MetadataPath();
    struct stat mainStat;
    if (!file->IsDirectory && stat(mainPath.c_str(), &mainStat) == 0)
        records.push_back(Record{u"::$DATA", static_cast<ULONGLONG>(mainStat.st_size)});
    for (const auto& stream : Win32Shim::FileSystem::ListStreams(mainPath))
        records.push_back(Record{u":" + stream.Name + u":$DATA", stream.Size});

    const size_t cFixed = offsetof(FILE_STREAM_INFORMATION, StreamName);
    if (Length < cFixed) {
        IoStatusBlock->Status = STATUS_INFO_LENGTH_MISMATCH;
        return STATUS_INFO_LENGTH_MISMATCH;
    }
    auto* bytes = static_cast<unsigned char*>(FileInformation);
    size_t used = 0;
    size_t previous = 0;
    bool complete = true;
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t start = (used + 7) & ~size_t(7);
        const size_t nameBytes = records[i].Name.size() * sizeof(WCHAR);
        if (start + cFixed + nameBytes > Length) {
            complete = false;
            break;
        }
        auto* record = reinterpret_cast<FILE_STREAM_INFORMATION*>(bytes + start);
        record->NextEntryOffset = 0;
        record->StreamNameLength = static_cast<ULONG>(nameBytes);
        record->StreamSize.QuadPart = static_cast<LONGLONG>(records[i].Size);
        record->StreamAllocationSize.QuadPart = static_cast<LONGLONG>((records[i].Size + 4095) & ~ULONGLONG(4095));
        std::memcpy(bytes + start + cFixed, records[i].Name.data(), nameBytes);
        if (i > 0)
            reinterpret_cast<FILE_STREAM_INFORMATION*>(bytes + previous)->NextEntryOffset =
                static_cast<ULONG>(start - previous);
        previous = start;
        used = start + cFixed + nameBytes;
    }
    IoStatusBlock->Information = used;
    status = complete ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
    IoStatusBlock->Status = status;
    return status;
}
