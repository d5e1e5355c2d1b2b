// A test child's own object store. The Windows layer keeps its named kernel
// objects as files in a folder below its root (Win32Shim::KernelObjectStore);
// a child enters a mount namespace of its own and mounts a small memory file
// system over that folder (OwnMounts.h), which it may then fill, use up the
// files of, or make read-only, while every other process sees nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GTestSupport {

// The exit code of a child whose machine permits no store of its own (the
// reason goes to standard error); its test is skipped.
constexpr int cNoOwnObjectStore = 77;

class OwnObjectStore {
public:
    // In a child: enters a mount namespace of its own (as root, or else in a
    // user namespace of its own that maps the caller's user and group to
    // themselves) and mounts a memory file system of inBytes bytes and
    // inFiles files over the layer's object store, with the caller's folder
    // in it (where the layer keeps the caller's objects). The machine may
    // permit neither: WhyNot then tells why.
    OwnObjectStore(size_t inBytes, size_t inFiles);
    ~OwnObjectStore();
    OwnObjectStore(const OwnObjectStore&) = delete;
    OwnObjectStore& operator=(const OwnObjectStore&) = delete;

    // Empty when the store is the child's own.
    const std::string& WhyNot() const { return fWhyNot; }

    // Takes the store's room but inLeft bytes (a file of its own fills it).
    bool TakeRoom(size_t inLeft = 0);
    // Takes every file the store has left.
    bool TakeFiles();
    // Makes the store read-only (a read-only bind mount of it over itself),
    // or writable again.
    bool SetReadOnly(bool inReadOnly);
    // Gives back what TakeRoom and TakeFiles took.
    bool GiveBack();
    // The bytes and files free now.
    bool GetFree(uint64_t& outBytes, uint64_t& outFiles) const;
    // The names in the caller's folder of the store: its objects' files.
    std::vector<std::string> Names() const;

private:
    std::string fStore;  // the folder mounted over
    std::string fFolder;  // the caller's in it
    std::string fWhyNot;
    std::vector<std::string> fFillers;
    bool fBound = false;
};

}  // namespace GTestSupport
