// The framework start-up the file handler's date transfers stand on: a scope
// object that starts the framework core for its lifetime; `initialized` says
// whether the framework is available (the date steps are skipped when not).
#pragma once

#include "core/GBasicFrameworkCoreLayer.h"

namespace Orlavex {

class FileHandlerFramework {
public:
    FileHandlerFramework() : initialized(GBasicFrameworkCoreLayer::Initialize()) {}
    ~FileHandlerFramework()
    {
        if (initialized)
            GBasicFrameworkCoreLayer::Finalize();
    }
    FileHandlerFramework(const FileHandlerFramework&) = delete;
    FileHandlerFramework& operator=(const FileHandlerFramework&) = delete;

    bool initialized;
};

}  // namespace Orlavex
