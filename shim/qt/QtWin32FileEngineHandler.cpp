// Registers the Windows-path file engine with Qt when the program starts, so
// QFile, QFileInfo, QDir, QSettings, QTranslator and the other file classes
// accept the layer's Windows paths as they do on Windows. Linux paths are
// left to Qt's own engine.
#include <private/qabstractfileengine_p.h>

#include "QtWin32FileEngine.h"

namespace QtWin32Shim {

namespace {

class FileEngineHandler : public QAbstractFileEngineHandler {
public:
    // Qt asks under its own lock, which an exception would leave held.
    QAbstractFileEngine* create(const QString& inFileName) const noexcept override
    {
        return CreateEngine(inFileName);
    }
};

// Constructing the handler registers it; it lives as long as the program.
const FileEngineHandler gFileEngineHandler;

}  // namespace

}  // namespace QtWin32Shim
