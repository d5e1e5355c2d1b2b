// A QTemporaryDir in the program's root (TestRoot.h) instead of the system's
// temporary folder, where what a test makes would lie outside its root.
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "tests/support/TestRoot.h"

namespace GTestSupport {

// Made fresh as "<root>/<inStem>-XXXXXX" and removed at the end of its life
// as any QTemporaryDir is (else with the root).
class RootTemporaryDir : public QTemporaryDir {
public:
    explicit RootTemporaryDir(const std::string& inStem = "qt")
        : QTemporaryDir(QFile::decodeName(FreshPatternInRoot(inStem).c_str()))
    {}
};

}  // namespace GTestSupport
