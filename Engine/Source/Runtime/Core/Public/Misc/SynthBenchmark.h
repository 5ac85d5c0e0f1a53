// The synthetic benchmark: two short CPU tests of fixed work (ray-triangle intersections and
// a Julia set), timed, so callers can compare this machine with a reference machine. The
// module "SynthBenchmark" is registered at static initialisation; callers get it by name
// from the module manager.
#pragma once

#include "CoreTypes.h"
#include "Modules/ModuleInterface.h"

struct FBenchmarkTestResult
{
    const TCHAR* TestName = nullptr;
    // Seconds over all runs.
    float TotalTime = -1.0f;
    float TimePerRun = -1.0f;
    // Seconds per run of a machine with performance index 100.
    float ReferenceTimePerRun = -1.0f;
    const TCHAR* ValueUnit = nullptr;
    // 0..100.
    float Confidence = 0.0f;

    // 100 x ReferenceTimePerRun / TimePerRun; higher is faster.
    float ComputePerfIndex() const { return 100.0f * ReferenceTimePerRun / TimePerRun; }
};

// Two CPU results, then five GPU results.
struct FSynthBenchmarkStats
{
    FBenchmarkTestResult CPUStats[2];
    FBenchmarkTestResult GPUStats[5];
};

class FSynthBenchmark : public IModule
{
public:
    bool CanReloadDynamically() override { return true; }

    // Fills the two CPU results; with bGPUBenchmark also the GPU results, which the renderer
    // measures (without a renderer module they keep their values). Without bGPUBenchmark
    // the work scale is 1.
    void Run(FSynthBenchmarkStats& Stats, bool bGPUBenchmark, float WorkScale);

    // max(1, truncated WorkScale) runs of Test, each timed on the wall clock.
    static void RunTimedTest(float& OutTotalTime, float& OutTimePerRun, float WorkScale, float (*Test)());
    // Fraction of 200000 random rays that hit a fixed triangle.
    static float RayIntersectTest();
    // Mean escape count of a Julia set over a 256 x 256 grid.
    static float FractalTest();
};
