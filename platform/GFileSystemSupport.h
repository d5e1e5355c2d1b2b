// GFileSystemSupport: the checks the file-system facade makes on the paths
// it is given (static members).
#pragma once

class GPathName;

class GFileSystemSupport {
public:
    GFileSystemSupport() = delete;

    // Throws GSimpleException 40068 "Invalid path" when the path has no root
    // name (a relative path, also '/a' and the empty path); otherwise does
    // nothing. The facade works on absolute paths only, so that no operation
    // depends on the process's current folder.
    static void ThrowIfRelative(const GPathName& inPath);
};
