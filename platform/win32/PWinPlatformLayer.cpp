#include "platform/win32/PWinPlatformLayer.h"

#include <windows.h>

#include "core/GBufferSupport.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "platform/win32/PWin32SystemInfo.h"
#include "platform/win32/PWinProcessInfo.h"
#include "platform/win32/PWinFileTypeImp.h"

int32_t PWinPlatformLayer::sInitialized = 0;

namespace {
namespace PWinPlatformLayerLocal {

PWinPlatformLayer::StepObserver sStepObserver = nullptr;

// Whether the start-up's COM initialisation succeeded (also when COM was
// initialised in that mode already), so the shut-down owes one
// CoUninitialize.
bool sComInitialized = false;

// One step of the start-up or the shut-down: its name and the call that
// performs it. A service that is not part of the platform layer yet has no
// call; its place in the order is kept so it is wired in exactly there.
struct Step {
    const char* fName;
    void (*fRun)();
    int32_t fUndoes;  // shut-down: the start-up step (1-based) whose work it undoes
};

void Notify(const char* inName)
{
    if (sStepObserver)
        sStepObserver(inName);
}

void InstallEncodingFactory()
{
    GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
}

void RemoveEncodingFactory()
{
    GPlatformEncodingFactory::SetInstance(nullptr);
}

void SetWindowsLineEnding()
{
    GBufferSupport::SetLineEnding(true, true);
}

void InitializeCom()
{
    // S_FALSE: COM was initialised as an apartment on this thread already;
    // the call still counts and needs its CoUninitialize.
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    sComInitialized = result == S_OK || result == S_FALSE;
}

void UninitializeCom()
{
    if (sComInitialized)
        CoUninitialize();
    sComInitialized = false;
}

// Start-up, in this order.
const Step cStartUp[] = {
    /* 1 */ {"GPlatformEncodingFactory::SetInstance", &InstallEncodingFactory, 0},
    /* 2 */ {"GFileType::SetFileTypeImp", &PWinFileTypeImp::Install, 0},
    /* 3 */ {"GProcessInfo::SetInstance", [] { GProcessInfo::SetInstance(new PWinProcessInfo); }, 0},
    /* 4 */ {"GSystemInfo::SetInstance", [] { GSystemInfo::SetInstance(new PWin32SystemInfo); }, 0},
    /* 5 */ {"GBufferSupport::SetLineEnding", &SetWindowsLineEnding, 0},
    /* 6 */ {"CoInitializeEx", &InitializeCom, 0},
};

// Shut-down, in this order. The line end stays CR LF.
const Step cShutDown[] = {
    {"CoUninitialize", &UninitializeCom, 6},
    {"GSystemInfo::SetInstance(nullptr)", [] { GSystemInfo::SetInstance(nullptr); }, 4},
    {"GProcessInfo::SetInstance(nullptr)", [] { GProcessInfo::SetInstance(nullptr); }, 3},
    {"GPlatformEncodingFactory::SetInstance(nullptr)", &RemoveEncodingFactory, 1},
    {"GFileType::SetFileTypeImp(nullptr)", &PWinFileTypeImp::Remove, 2},
};

const int32_t cStartUpCount = sizeof(cStartUp) / sizeof(cStartUp[0]);

}  // namespace PWinPlatformLayerLocal
}  // namespace

void PWinPlatformLayer::SetStepObserver(StepObserver inObserver)
{
    PWinPlatformLayerLocal::sStepObserver = inObserver;
}

bool PWinPlatformLayer::Initialize()
{
    namespace L = PWinPlatformLayerLocal;
    if (sInitialized++ != 0)
        return true;
    int32_t step = 0;
    try {
        for (; step < L::cStartUpCount; ++step) {
            L::Notify(L::cStartUp[step].fName);
            if (L::cStartUp[step].fRun)
                L::cStartUp[step].fRun();
        }
    } catch (...) {
        // The failed step installed nothing: undo the ones before it.
        RunShutDown(step);
        --sInitialized;
        throw;
    }
    return true;
}

void PWinPlatformLayer::Finalize()
{
    if (sInitialized-- == 1)
        RunShutDown(PWinPlatformLayerLocal::cStartUpCount);
    if (sInitialized < 0)
        sInitialized = 0;
}

void PWinPlatformLayer::RunShutDown(int32_t inStartedSteps)
{
    namespace L = PWinPlatformLayerLocal;
    for (const L::Step& step : L::cShutDown) {
        if (step.fUndoes > inStartedSteps)
            continue;
        L::Notify(step.fName);
        if (step.fRun)
            step.fRun();
    }
}
