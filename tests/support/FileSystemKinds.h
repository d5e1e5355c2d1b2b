// The file systems a test of files' attributes and times runs on: one that
// keeps user attributes (the private root's), one that keeps none as the
// layer's call faults make a folder (answering as the kernel does: the
// caller's permissions first, then the file system), and a real one that
// keeps none (ramfs, in a child of its own: AsOrdinaryUser.h).
#pragma once

#include <ostream>
#include <string>

namespace GTestSupport {

enum class FileSystemKind { WithAttributes, WithoutAttributesBySeam, WithoutAttributes };

const FileSystemKind cFileSystemKinds[] = {FileSystemKind::WithAttributes, FileSystemKind::WithoutAttributesBySeam,
                                           FileSystemKind::WithoutAttributes};

const char* NameOf(FileSystemKind inKind);
std::ostream& operator<<(std::ostream& ioStream, FileSystemKind inKind);

inline bool KeepsAttributes(FileSystemKind inKind)
{
    return inKind == FileSystemKind::WithAttributes;
}

// A fresh folder of the current test on a file system of the kind, for the
// life of the object. On ramfs the test runs again in a child that has one
// (RunTestsWithoutAttributes, as the ordinary user where the program runs
// as root), and the parent's test ends: RanInChild tells so, having checked
// that the child's test passed.
class FolderOnFileSystem {
public:
    // inFolder: the Windows path of the test's fresh folder on drive C:.
    FolderOnFileSystem(FileSystemKind inKind, const std::u16string& inFolder);
    ~FolderOnFileSystem();
    FolderOnFileSystem(const FolderOnFileSystem&) = delete;
    FolderOnFileSystem& operator=(const FolderOnFileSystem&) = delete;

    bool RanInChild() const { return fRanInChild; }
    // The folder's Windows path; empty where the test ran in a child.
    const std::u16string& Path() const { return fPath; }

private:
    const FileSystemKind fKind;
    std::u16string fPath;
    bool fRanInChild = false;
};

}  // namespace GTestSupport
