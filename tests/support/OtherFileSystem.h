// A folder on another file system than the test's private Windows root, for
// moves between file systems: a fresh folder below /dev/shm (a memory file
// system every user may write), reached through drive Z: of the root.
#pragma once

#include <string>

namespace GTestSupport {

class OtherFileSystemFolder {
public:
    // Makes the folder; the machine may have no such file system (the
    // private root lies in memory too): WhyNot then tells why.
    OtherFileSystemFolder();
    // Removes the folder with all it holds (links are removed, not followed).
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    // The Linux path of the folder; empty when there is none.
    const std::string& Linux() const { return fLinux; }
    // Its Windows form ("Z:\dev\shm\...").
    std::u16string Windows() const;
    // Empty when the folder is there.
    const std::string& WhyNot() const { return fWhyNot; }

private:
    std::string fLinux;
    std::string fWhyNot;
};

}  // namespace GTestSupport
