// The back-end-neutral base of GPU profiling: a tree of named events per frame, pushed and
// popped on the rendering thread, which a back end times on the GPU.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "RHIResources.h"

#include <atomic>

// One event of a frame. Reference counted; a back end derives its timed node from it.
class FGPUProfilerEventNode
{
public:
    FGPUProfilerEventNode(const TCHAR* InName, FGPUProfilerEventNode* InParent);
    virtual ~FGPUProfilerEventNode() = default;

    // Seconds; 0 in the base.
    virtual float GetTiming() { return 0.0f; }
    virtual void StartTiming() {}
    virtual void StopTiming() {}

    uint32 AddRef() const { return uint32(NumRefs.fetch_add(1) + 1); }
    uint32 Release() const
    {
        const int32 NewValue = NumRefs.fetch_sub(1) - 1;
        if (NewValue == 0)
        {
            delete this;
        }
        return uint32(NewValue);
    }
    uint32 GetRefCount() const { return uint32(NumRefs.load()); }

    uint32 NumDraws = 0;
    uint32 NumPrimitives = 0;
    uint32 NumVertices = 0;
    // Milliseconds.
    float TimingResult = 0.0f;
    FString Name;
    FGPUProfilerEventNode* Parent;
    // In push order.
    TArray<TRefCountHandle<FGPUProfilerEventNode>> Children;

private:
    mutable std::atomic<int32> NumRefs{0};
};

// The root events of one frame.
class FGPUProfilerEventNodeFrame
{
public:
    virtual ~FGPUProfilerEventNodeFrame() = default;
    virtual void StartFrame() {}
    virtual void EndFrame() {}
    virtual float GetRootTimingResults() { return 0.0f; }
    virtual void LogDisjointQuery() {}

    // With at least one root event: asks for the root timing, then logs the disjoint query.
    void DumpEventTree();

    // In push order.
    TArray<TRefCountHandle<FGPUProfilerEventNode>> EventTree;
};

class FGPUProfiler
{
public:
    virtual ~FGPUProfiler() = default;
    // The back end returns its own node kind.
    virtual FGPUProfilerEventNode* CreateEventNode(const TCHAR* InName, FGPUProfilerEventNode* InParent);
    // While tracking: a new child of the current node (or a root of the current frame)
    // becomes the current node and starts timing.
    virtual void PushEvent(const TCHAR* Name);
    // While tracking: the current node stops timing and its parent becomes current.
    virtual void PopEvent();

    bool bTrackingEvents = false;
    bool bLatchedGPUProfilingRequest = false;
    bool bLatchedHitchCaptureRequest = false;
    bool bPreviousLatchedHitchCapture = false;
    bool bOriginalDrawEventsEnabled = false;
    int32 HitchDebounceCount = 0;
    FGPUProfilerEventNodeFrame* CurrentEventNodeFrame = nullptr;
    // Null between root events.
    FGPUProfilerEventNode* CurrentEventNode = nullptr;
};

// Profile the next frame and dump its event tree; cleared by the back end afterwards.
extern std::atomic<bool> GGPUProfileRequested;
// Keep recent frames and dump them when a frame's GPU time exceeds the hitch threshold.
extern std::atomic<bool> GGPUHitchCaptureRequested;
// Named GPU events are pushed and popped.
extern bool GDrawEventsEnabled;

// "RHI.GPUHitchThreshold" (the calling thread's copy) in seconds.
double GetGPUHitchThreshold();
// "r.ProfileGPU.Screenshot" (the calling thread's copy) is not 0.
bool ShouldSaveScreenshotAfterProfilingGPU();
