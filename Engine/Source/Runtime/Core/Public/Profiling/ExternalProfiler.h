// Pausing and resuming an attached CPU profiler. Each adapter loads its profiler's control
// library when installed and is published in the feature registry under
// "ExternalProfiler"; adapters whose library is missing are removed again at start-up.
#pragma once

#include "CoreTypes.h"
#include "Modules/FeatureRegistry.h"

class FExternalProfiler : public IFeatureImplementation
{
public:
    // Registers with the feature registry under FeatureName().
    FExternalProfiler();
    // Unregisters.
    virtual ~FExternalProfiler();

    virtual void StopCollecting() = 0;
    virtual void StartCollecting() = 0;
    virtual const TCHAR* GetToolName() = 0;

    // "ExternalProfiler", made once.
    static const FName& FeatureName();
};

class FAQtimeProfiler : public FExternalProfiler
{
public:
    virtual ~FAQtimeProfiler();
    // Loads "aqProf.dll" and resolves "EnableProfiling"; false (nothing kept) when either
    // is missing.
    bool Initialize();
    virtual void StopCollecting() override;
    virtual void StartCollecting() override;
    virtual const TCHAR* GetToolName() override { return TEXT("AQtime"); }

private:
    typedef void (*FEnableProfiling)(int32 bEnable);
    void* DllHandle = nullptr;
    FEnableProfiling EnableProfilingFunction = nullptr;
};

class FVSPerfProfiler : public FExternalProfiler
{
public:
    virtual ~FVSPerfProfiler();
    // Loads "VSPerf120.dll" and resolves "StopProfile" and "StartProfile".
    bool Initialize();
    virtual void StopCollecting() override;
    virtual void StartCollecting() override;
    virtual const TCHAR* GetToolName() override { return TEXT("VSPerf"); }

private:
    // (profile level, identifier); answers the profiler's status.
    typedef int32 (*FProfileFunction)(int32 Level, uint32 Id);
    void* DllHandle = nullptr;
    FProfileFunction StopProfileFunction = nullptr;
    FProfileFunction StartProfileFunction = nullptr;
};

class FVTuneProfiler : public FExternalProfiler
{
public:
    virtual ~FVTuneProfiler();
    // Loads "VtuneApi.dll", else "VtuneApi32e.dll"; resolves "VTPause" else "_VTPause@0"
    // and "VTResume" else "_VTResume@0".
    bool Initialize();
    virtual void StopCollecting() override;
    virtual void StartCollecting() override;
    virtual const TCHAR* GetToolName() override { return TEXT("VTune"); }

private:
    typedef void (*FVoidFunction)();
    void* DllHandle = nullptr;
    FVoidFunction PauseFunction = nullptr;
    FVoidFunction ResumeFunction = nullptr;
};
