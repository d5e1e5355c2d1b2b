// An open listing of a folder (opendir), closed when it goes out of scope:
// an allocation that fails while the names are read (the names are copied
// into strings and tables) leaves no listing open behind it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Win32Shim {

class FolderListing {
public:
    explicit FolderListing(const char* inFolder) : fListing(opendir(inFolder)) {}
    // The folder open as inFolder (which stays open).
    explicit FolderListing(int inFolder) : fListing(nullptr)
    {
        const int own = openat(inFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own >= 0 && !(fListing = fdopendir(own)))
            close(own);
    }
    ~FolderListing()
    {
        if (fListing)
            closedir(fListing);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Whether the folder could be opened; errno tells why not.
    explicit operator bool() const { return fListing != nullptr; }
    // The next entry, null at the end.
    dirent* Next() { return readdir(fListing); }

private:
    DIR* fListing;
};

}  // namespace Win32Shim
