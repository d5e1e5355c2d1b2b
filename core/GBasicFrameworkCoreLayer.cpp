#include "core/GBasicFrameworkCoreLayer.h"

#include "core/GASCIIEncoding.h"
#include "core/GAllocator.h"
#include "core/GAllocatorIdler.h"
#include "core/GSignalBase.h"
#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GIdleTimeManager.h"
#include "core/GProgressCenter.h"
#include "core/GTrace.h"
#include "core/GUnitSupport.h"
#include "core/GUserMessageHandler.h"
#include "io/GInStreamTokenizer.h"
#include "io/GLanguageInfoCache.h"
#include "io/GMacExpertEncoding.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPDFDocEncoding.h"
#include "io/GPreferences.h"
#include "io/GStandardEncoding.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"
#include "platform/GFileSystemSpecialPaths.h"
#include "platform/GFileType.h"
#include "platform/GIPCManager.h"
#include "platform/GMutexLocker.h"
#include "platform/GShMemID.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWinPlatformLayer.h"

int32_t GBasicFrameworkCoreLayer::sInitialized = 0;

namespace {

// The core-layer lock guards the count and the two sequences, nothing else.
GMutex& CoreLayerLock()
{
    static GMutex lock;
    return lock;
}

GBasicFrameworkCoreLayer::StepObserver sStepObserver = nullptr;

// One step of a sequence: its name and the call that performs it. A step
// whose service is not part of the framework yet has no call; its place in
// the order is kept so the service is wired in exactly there.
struct GStartUpStep {
    const char* fName;
    bool (*fRun)();  // false: a platform step failed
};

struct GShutDownStep {
    const char* fName;
    void (*fRun)();
    int32_t fUndoes;  // the start-up step (1-based) whose work this step undoes
};

void Notify(const char* inName)
{
    if (sStepObserver)
        sStepObserver(inName);
}

template <void (*Call)()>
bool Always()
{
    Call();
    return true;
}

template <class T>
void MakeSingleton()
{
    T::SetInstance(new T);
}

template <class T>
void ReleaseSingleton()
{
    T::SetInstance(nullptr);
}

void CallInitializeSingletons();
void CallFinalizeSingletons();
void CallInitializeStrings();

// Start-up, in this order (the numbers are the ones the shut-down refers to).
const GStartUpStep cStartUp[] = {
    /* 1 */ {"PSystem::Initialize", &PSystem::Initialize},
    /* 2 */ {"PlatformLayer::Initialize", &PWinPlatformLayer::Initialize},
    /* 3 */ {"GUnicodeEncoding::Initialize", &Always<GUnicodeEncoding::Initialize>},
    /* 4 */ {"GInStreamTokenizer::Initialize", &Always<GInStreamTokenizer::Initialize>},
    /* 5 */ {"GSignalBase::Initialize", &Always<GSignalBase::Initialize>},
    /* 6 */ {"GStringPoolSupport::Initialize", &Always<GStringPoolSupport::Initialize>},
    /* 7 */ {"InitializeSingletons", &Always<CallInitializeSingletons>},
    /* 8 */ {"InitializeStrings", &Always<CallInitializeStrings>},
    /* 9 */ {"GPreferences::Initialize", &Always<GPreferences::Initialize>},
    /* 10 */ {"GFileType::Initialize", &Always<GFileType::Initialize>},
    /* 11 */ {"GIdleTimeManager::Initialize", &Always<GIdleTimeManager::Initialize>},
    /* 12 */ {"GShMemID::Initialize", &Always<GShMemID::Initialize>},
    /* 13 */ {"GIPCManager::Initialize", &Always<GIPCManager::Initialize>},
    /* 14 */ {"GUserMessageHandler::Initialize", &Always<GUserMessageHandler::Initialize>},
};

const int32_t cPreferencesShutDown = 3;  // index of the one guarded shut-down step

// Shut-down, in this order.
const GShutDownStep cShutDown[] = {
    {"GUserMessageHandler::Finalize", &GUserMessageHandler::Finalize, 14},
    {"GIPCManager::Finalize", &GIPCManager::Finalize, 13},
    {"GShMemID::Finalize", &GShMemID::Finalize, 12},
    {"GPreferences::Finalize", &GPreferences::Finalize, 9},
    {"GIdleTimeManager::Finalize", &GIdleTimeManager::Finalize, 11},
    {"GFileType::Finalize", &GFileType::Finalize, 10},
    {"GFileSystemBase::RemoveAllSpecialPaths", &GFileSystemSpecialPaths<PWin32FileSystemImp>::RemoveAllSpecialPaths, 2},
    {"GAllocatorIdler::SetInstance(nullptr)", &ReleaseSingleton<GAllocatorIdler>, 7},
    {"GStringPoolSupport::Finalize", &GStringPoolSupport::Finalize, 6},
    {"GSignalBase::Finalize", &GSignalBase::Finalize, 5},
    {"GInStreamTokenizer::Finalize", &GInStreamTokenizer::Finalize, 4},
    {"GLanguageInfoCache::SetInstance(nullptr)", &ReleaseSingleton<GLanguageInfoCache>, 8},
    {"GStringPool::Finalize", &GStringPool::Finalize, 8},
    {"FinalizeSingletons", &CallFinalizeSingletons, 3},  // also frees the Unicode tables of step 3
    {"PlatformLayer::Finalize", &PWinPlatformLayer::Finalize, 2},
    {"PSystem::Finalize", &PSystem::Finalize, 1},
};

const int32_t cStartUpCount = sizeof(cStartUp) / sizeof(cStartUp[0]);
const int32_t cShutDownCount = sizeof(cShutDown) / sizeof(cShutDown[0]);

// The core's own English texts: the current language's name in Roman and in
// Japanese script.
void RegisterCoreStrings()
{
    static const GStringPoolDataStruct cCoreStrings[] = {{921032, "English"}, {921033, "English"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cCoreStrings, 2, false);
}

// A sub-step of steps 7, 8 and 14.
struct GStep {
    const char* fName;
    void (*fRun)();
};

// Steps 7 and 14: the process-wide singletons, made and released in these orders.
const GStep cSingletonsMade[] = {
    {"GAllocatorIdler::SetInstance", &MakeSingleton<GAllocatorIdler>},
    {"GASCIIEncoding::SetInstance", &MakeSingleton<GASCIIEncoding>},
    {"GMacRomanEncoding::SetInstance", &MakeSingleton<GMacRomanEncoding>},
    {"GPDFDocEncoding::SetInstance", &MakeSingleton<GPDFDocEncoding>},
    {"GUnicodeEncoding::SetInstance", &MakeSingleton<GUnicodeEncoding>},
    {"GMacExpertEncoding::SetInstance", &MakeSingleton<GMacExpertEncoding>},
    {"GStandardEncoding::SetInstance", &MakeSingleton<GStandardEncoding>},
    {"GUTF8Encoding::SetInstance", &MakeSingleton<GUTF8Encoding>},
    {"GWinAnsiEncoding::SetInstance", &MakeSingleton<GWinAnsiEncoding>},
    {"GProgressCenter::SetInstance", &MakeSingleton<GDefaultProgressCenter>},
    {"GTrace::SetInstance", &MakeSingleton<GTrace>},
};

const GStep cSingletonsReleased[] = {
    {"GTrace::SetInstance(nullptr)", &ReleaseSingleton<GTrace>},
    {"GProgressCenter::SetInstance(nullptr)", &ReleaseSingleton<GProgressCenter>},
    {"GUnicodeEncoding::Finalize", &GUnicodeEncoding::Finalize},
    {"GWinAnsiEncoding::SetInstance(nullptr)", &ReleaseSingleton<GWinAnsiEncoding>},
    {"GUTF8Encoding::SetInstance(nullptr)", &ReleaseSingleton<GUTF8Encoding>},
    {"GUnicodeEncoding::SetInstance(nullptr)", &ReleaseSingleton<GUnicodeEncoding>},
    {"GStandardEncoding::SetInstance(nullptr)", &ReleaseSingleton<GStandardEncoding>},
    {"GPDFDocEncoding::SetInstance(nullptr)", &ReleaseSingleton<GPDFDocEncoding>},
    {"GMacRomanEncoding::SetInstance(nullptr)", &ReleaseSingleton<GMacRomanEncoding>},
    {"GMacExpertEncoding::SetInstance(nullptr)", &ReleaseSingleton<GMacExpertEncoding>},
    {"GASCIIEncoding::SetInstance(nullptr)", &ReleaseSingleton<GASCIIEncoding>},
};

// Step 8: the string pools, the language cache and the compiled-in English
// tables, then the core's own table (ids 921032 and 921033, "English").
const GStep cStringsMade[] = {
    {"GStringPool::Initialize", &GStringPool::Initialize},
    {"GLanguageInfoCache::SetInstance", &MakeSingleton<GLanguageInfoCache>},
    {"GDateTime::Initialize", &GDateTime::Initialize},
    {"GUnitSupport::Initialize", &GUnitSupport::Initialize},
    {"GException::Initialize", &GException::Initialize},
    {"CoreStringTable", &RegisterCoreStrings},
};

template <size_t N>
void RunSteps(const GStep (&inSteps)[N])
{
    for (const GStep& step : inSteps) {
        Notify(step.fName);
        if (step.fRun)
            step.fRun();
    }
}

void CallInitializeSingletons()
{
    RunSteps(cSingletonsMade);
}

void CallFinalizeSingletons()
{
    RunSteps(cSingletonsReleased);
}

void CallInitializeStrings()
{
    RunSteps(cStringsMade);
}

}  // namespace

void GBasicFrameworkCoreLayer::SetStepObserver(StepObserver inObserver)
{
    sStepObserver = inObserver;
}

bool GBasicFrameworkCoreLayer::Initialize()
{
    GMutexLocker locker(CoreLayerLock());
    if (sInitialized++ != 0)
        return true;
    bool started = false;
    try {
        started = RunStartUp();
    } catch (...) {
        sInitialized = 0;
        throw;
    }
    if (!started)
        sInitialized = 0;
    return started;
}

// Runs the start-up sequence. On a failed platform step or an exception, the
// steps already run (including the one that threw) are undone in shut-down
// order before the failure is reported, so a later Initialize starts afresh.
bool GBasicFrameworkCoreLayer::RunStartUp()
{
    int32_t step = 0;
    try {
        for (; step < cStartUpCount; ++step) {
            Notify(cStartUp[step].fName);
            if (cStartUp[step].fRun && !cStartUp[step].fRun()) {
                RunShutDown(step, true);
                return false;
            }
        }
    } catch (...) {
        RunShutDown(step + 1, true);
        throw;
    }
    return true;
}

void GBasicFrameworkCoreLayer::RunShutDown(int32_t inStartedSteps, bool inRollingBack)
{
    for (int32_t index = 0; index < cShutDownCount; ++index) {
        const GShutDownStep& step = cShutDown[index];
        if (step.fUndoes > inStartedSteps)
            continue;
        try {
            Notify(step.fName);
            if (step.fRun)
                step.fRun();
        } catch (const GException&) {
            // A preference file that cannot be written does not stop the
            // shut-down; a rollback drops every failure so the start-up's
            // own exception is the one reported.
            if (index != cPreferencesShutDown && !inRollingBack)
                throw;
        } catch (...) {
            if (!inRollingBack)
                throw;
        }
    }
}

void GBasicFrameworkCoreLayer::Finalize()
{
    GMutexLocker locker(CoreLayerLock());
    if (--sInitialized == 0)
        RunShutDown(cStartUpCount, false);
    if (sInitialized < 0)
        sInitialized = 0;
    GAllocator::GetInstance().ReleaseFreeLists(-1);
}

void GBasicFrameworkCoreLayer::InitializeSingletons()
{
    CallInitializeSingletons();
}

void GBasicFrameworkCoreLayer::FinalizeSingletons()
{
    CallFinalizeSingletons();
}

void GBasicFrameworkCoreLayer::InitializeStrings()
{
    CallInitializeStrings();
}

// Finalize performs these two calls itself (steps 12 and 13 of the shut-down).
void GBasicFrameworkCoreLayer::FinalizeStrings()
{
    GLanguageInfoCache::SetInstance(nullptr);
    GStringPool::Finalize();
}
