// Registers the Windows-path file engine with Qt when the program starts, so
// QFile, QFileInfo, QDir, QSettings, QTranslator and the other file classes
// accept the layer's Windows paths as they do on Windows. Linux paths are
// left to Qt's own engine.
#include <private/qabstractfileengine_p.h>

#include <mutex>

#include "QtWin32FileEngine.h"
#include "shim/Win32ShimStart.h"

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

// Constructing the handler registers it; it lives as long as the program (or
// the library that holds this code).
std::mutex gRegistering;
FileEngineHandler* gHandler = nullptr;

bool Register() noexcept
{
    try {
        std::lock_guard<std::mutex> registering(gRegistering);
        if (gHandler == nullptr)
            gHandler = new FileEngineHandler;
        return true;
    } catch (...) {
        return false;  // Qt found no memory for its list of handlers: nothing is registered
    }
}

// Registers the handler as the program or library starts. Where no memory is
// left for Qt's list of handlers, the registration is left to the end of the
// start (shim/Win32ShimStart.h): a plug-in without it is not handed to the
// host, for Qt would take "C:/..." for a relative Linux path.
struct Registration {
    Registration() noexcept
    {
        if (!Register())
            Win32Shim::NoteUnfinishedStart(&Register);
    }
    ~Registration() { delete gHandler; }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};
const Registration gRegistration;

}  // namespace

}  // namespace QtWin32Shim
