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
    QAbstractFileEngine* create(const QString& inFileName) const override
    {
        if (!IsWindowsPath(inFileName))
            return nullptr;
        // "//name" is a Linux path too: take it only when it names a share.
        QString hostPath;
        if (inFileName.startsWith(QLatin1String("//")) && !TargetPath(inFileName, hostPath))
            return nullptr;
        return new FileEngine(inFileName);
    }
};

// Constructing the handler registers it; it lives as long as the program.
const FileEngineHandler gFileEngineHandler;

}  // namespace

}  // namespace QtWin32Shim
