// Set-up of the fuzz targets that need the Windows layer (files, shared
// memory): the framework started once, in a private root of the layer that
// is removed when the fuzzer ends, and a file of that root the input is
// written to.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "tests/support/TestRoot.h"

namespace FuzzFramework {

inline void Start()
{
    static const bool sStarted = [] {
        GTestSupport::InstallPrivateRoot();
        std::atexit(&GTestSupport::RemovePrivateRoot);
        GBasicFrameworkCoreLayer::Initialize();
        return true;
    }();
    (void)sStarted;
}

// Writes the bytes as the whole file inLeaf at the top of drive C (the
// layer's private drive) and returns the file's Linux path; the portable
// path is "C:/" + inLeaf.
inline std::string WriteInput(const char* inLeaf, const uint8_t* inData, size_t inSize)
{
    const std::string path = GTestSupport::PrivateRootFolder() + "/drive_c/" + inLeaf;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(inData), static_cast<std::streamsize>(inSize));
    return path;
}

}  // namespace FuzzFramework
