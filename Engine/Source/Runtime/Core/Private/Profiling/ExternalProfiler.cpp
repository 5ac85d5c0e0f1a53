// The three profiler adapters and their start-up: each is made by a static initialiser,
// which keeps it only when its library and every export it needs are present.
#include "Profiling/ExternalProfiler.h"

#include "HAL/PlatformProcess.h"

#include <cstdlib>

namespace
{
    // The first export of Names that the library has; null when none.
    void* FindExport(void* DllHandle, std::initializer_list<const TCHAR*> Names)
    {
        for (const TCHAR* Name : Names)
        {
            if (void* Export = FPlatformProcess::GetDllExport(DllHandle, Name))
            {
                return Export;
            }
        }
        return nullptr;
    }

    // Makes the adapter once (it registers itself) and its destruction at exit; keeps it
    // only when it initialises. The registry exists before the exit handler is added, so
    // the handler runs before the registry goes.
    template <typename ProfilerType, ProfilerType** Instance>
    void StartProfiler()
    {
        *Instance = new ProfilerType();
        std::atexit([] {
            delete *Instance;
            *Instance = nullptr;
        });
        if (!(*Instance)->Initialize())
        {
            delete *Instance;
            *Instance = nullptr;
        }
    }
}

FExternalProfiler::FExternalProfiler()
{
    FFeatureRegistry::Get().RegisterImplementation(FeatureName(), this);
}

FExternalProfiler::~FExternalProfiler()
{
    FFeatureRegistry::Get().UnregisterImplementation(FeatureName(), this);
}

const FName& FExternalProfiler::FeatureName()
{
    static const FName Name(TEXT("ExternalProfiler"));
    return Name;
}

// ------------------------------------------------------------------------------ AQtime

FAQtimeProfiler::~FAQtimeProfiler()
{
    if (DllHandle)
    {
        FPlatformProcess::FreeDllHandle(DllHandle);
        DllHandle = nullptr;
    }
}

bool FAQtimeProfiler::Initialize()
{
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("aqProf.dll"));
    if (DllHandle)
    {
        EnableProfilingFunction = reinterpret_cast<FEnableProfiling>(FindExport(DllHandle, { TEXT("EnableProfiling") }));
        if (EnableProfilingFunction)
        {
            return true;
        }
        FPlatformProcess::FreeDllHandle(DllHandle);
    }
    DllHandle = nullptr;
    EnableProfilingFunction = nullptr;
    return false;
}

void FAQtimeProfiler::StopCollecting()
{
    EnableProfilingFunction(0);
}

void FAQtimeProfiler::StartCollecting()
{
    EnableProfilingFunction(-1);
}

// ------------------------------------------------------------------------------ VSPerf

namespace
{
    // The profiling interface's global level and current identifier.
    constexpr int32 ProfileGlobalLevel = 1;
    constexpr uint32 ProfileCurrentId = 0xFFFFFFFFu;
}

FVSPerfProfiler::~FVSPerfProfiler()
{
    if (DllHandle)
    {
        FPlatformProcess::FreeDllHandle(DllHandle);
        DllHandle = nullptr;
    }
}

bool FVSPerfProfiler::Initialize()
{
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("VSPerf120.dll"));
    if (DllHandle)
    {
        StopProfileFunction = reinterpret_cast<FProfileFunction>(FindExport(DllHandle, { TEXT("StopProfile") }));
        StartProfileFunction = reinterpret_cast<FProfileFunction>(FindExport(DllHandle, { TEXT("StartProfile") }));
        if (StopProfileFunction && StartProfileFunction)
        {
            return true;
        }
        FPlatformProcess::FreeDllHandle(DllHandle);
    }
    DllHandle = nullptr;
    StopProfileFunction = nullptr;
    StartProfileFunction = nullptr;
    return false;
}

void FVSPerfProfiler::StopCollecting()
{
    StopProfileFunction(ProfileGlobalLevel, ProfileCurrentId);
}

void FVSPerfProfiler::StartCollecting()
{
    StartProfileFunction(ProfileGlobalLevel, ProfileCurrentId);
}

// ------------------------------------------------------------------------------ VTune

FVTuneProfiler::~FVTuneProfiler()
{
    if (DllHandle)
    {
        FPlatformProcess::FreeDllHandle(DllHandle);
        DllHandle = nullptr;
    }
}

bool FVTuneProfiler::Initialize()
{
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("VtuneApi.dll"));
    if (DllHandle == nullptr)
    {
        DllHandle = FPlatformProcess::GetDllHandle(TEXT("VtuneApi32e.dll"));
    }
    if (DllHandle)
    {
        PauseFunction = reinterpret_cast<FVoidFunction>(FindExport(DllHandle, { TEXT("VTPause"), TEXT("_VTPause@0") }));
        ResumeFunction = reinterpret_cast<FVoidFunction>(FindExport(DllHandle, { TEXT("VTResume"), TEXT("_VTResume@0") }));
        if (PauseFunction && ResumeFunction)
        {
            return true;
        }
        FPlatformProcess::FreeDllHandle(DllHandle);
    }
    DllHandle = nullptr;
    PauseFunction = nullptr;
    ResumeFunction = nullptr;
    return false;
}

void FVTuneProfiler::StopCollecting()
{
    PauseFunction();
}

void FVTuneProfiler::StartCollecting()
{
    ResumeFunction();
}

// ------------------------------------------------------------------------------ start-up

namespace
{
    // The adapters in use; null when their profiler is not installed.
    FAQtimeProfiler* GAQtimeProfiler = nullptr;
    FVSPerfProfiler* GVSPerfProfiler = nullptr;
    FVTuneProfiler* GVTuneProfiler = nullptr;

    struct FExternalProfilerStartup
    {
        FExternalProfilerStartup()
        {
            StartProfiler<FAQtimeProfiler, &GAQtimeProfiler>();
            StartProfiler<FVSPerfProfiler, &GVSPerfProfiler>();
            StartProfiler<FVTuneProfiler, &GVTuneProfiler>();
        }
    };
    FExternalProfilerStartup GExternalProfilerStartup;
}
