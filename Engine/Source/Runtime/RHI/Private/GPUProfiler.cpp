/*
 * Holds the global GPU-profiling flags, the console variables that tune profiling, and a tree of
 * named GPU timing events. PushEvent allocates a node and hangs it under the current node. When
 * there is no current node, it hangs it at the root of the current frame's EventTree. The new node
 * becomes current and starts its timer. PopEvent stops the current node's timer and steps back to
 * its parent, so pushes and pops must nest, and both do nothing while bTrackingEvents is false.
 */
#include "GPUProfiler.h"

#include "HAL/IConsoleManager.h"

// Atomic, so one thread can raise the request while another reads it without a lock.
std::atomic<bool> GGPUProfileRequested{false};
std::atomic<bool> GGPUHitchCaptureRequested{false};
bool GDrawEventsEnabled = false;

namespace
{
    // Stored in milliseconds with a default of 100; GetGPUHitchThreshold converts it to seconds.
    FAutoConsoleVariable CVarGPUHitchThreshold(TEXT("RHI.GPUHitchThreshold"), 100.0f,
        TEXT("Threshold for detecting hitches on the GPU (in milliseconds)."), EConsoleObjectFlags::None);
    FAutoConsoleVariable CVarProfileGPUPattern(TEXT("r.ProfileGPU.Pattern"), TEXT("*"),
        TEXT("Allows to filter the entries when using ProfileGPU, the pattern match is case sensitive.\n")
        TEXT("'*' can be used in the end to get all entries starting with the string.\n")
        TEXT("    '*' without any leading characters disables the pattern matching and uses a time threshold instead (default).\n")
        TEXT("'?' allows to ignore one character.\n")
        TEXT("e.g. AmbientOcclusionSetup, AmbientOcclusion*, Ambient???lusion*, *"),
        EConsoleObjectFlags::None);
    FAutoConsoleVariable CVarProfileGPURoot(TEXT("r.ProfileGPU.Root"), TEXT("*"),
        TEXT("Allows to filter the tree when using ProfileGPU, the pattern match is case sensitive."), EConsoleObjectFlags::None);
    FAutoConsoleVariable CVarProfileGPUScreenshot(TEXT("r.ProfileGPU.Screenshot"), 1,
        TEXT("Whether a screenshot should be taken when profiling the GPU. 0:off, 1:on (default)"), EConsoleObjectFlags::RenderThreadCopy);
    FAutoConsoleVariable CVarProfileGPUShowUI(TEXT("r.ProfileGPU.ShowUI"), 1,
        TEXT("Whether the user interface profiler should be displayed after profiling the GPU.\n")
        TEXT("The results will always go to the log/console\n0:off, 1:on (default)"),
        EConsoleObjectFlags::RenderThreadCopy);
}

// Parent is a plain back-pointer that PopEvent follows upward; ownership runs the other way,
// through TRefCountHandle entries in the parent's Children or the frame's EventTree.
FGPUProfilerEventNode::FGPUProfilerEventNode(const TCHAR* InName, FGPUProfilerEventNode* InParent)
    : Name(InName)
    , Parent(InParent)
{
}

// An empty tree is skipped; otherwise the root timings are gathered before the disjoint query is
// logged.
void FGPUProfilerEventNodeFrame::DumpEventTree()
{
    if (EventTree.Num() > 0)
    {
        GetRootTimingResults();
        LogDisjointQuery();
    }
}

// Heap-allocates the node; PushEvent wraps it in a TRefCountHandle at once, and that handle keeps
// it alive.
FGPUProfilerEventNode* FGPUProfiler::CreateEventNode(const TCHAR* InName, FGPUProfilerEventNode* InParent)
{
    return new FGPUProfilerEventNode(InName, InParent);
}

void FGPUProfiler::PushEvent(const TCHAR* Name)
{
    if (!bTrackingEvents)
    {
        return;
    }
    // A root event needs a frame to hold it.
    if (CurrentEventNode == nullptr && CurrentEventNodeFrame == nullptr)
    {
        // The matching PopEvent then sees a null CurrentEventNode and also does nothing, so a
        // dropped pair stays balanced.
        return;
    }
    FGPUProfilerEventNode* Node = CreateEventNode(Name, CurrentEventNode);
    if (CurrentEventNode != nullptr)
    {
        CurrentEventNode->Children.Add(TRefCountHandle<FGPUProfilerEventNode>(Node));
    }
    else
    {
        CurrentEventNodeFrame->EventTree.Add(TRefCountHandle<FGPUProfilerEventNode>(Node));
    }
    CurrentEventNode = Node;
    Node->StartTiming();
}

void FGPUProfiler::PopEvent()
{
    // A pop with no current node is ignored; popping a root leaves CurrentEventNode null, so the
    // next push starts a new root in the frame's EventTree.
    if (bTrackingEvents && CurrentEventNode != nullptr)
    {
        CurrentEventNode->StopTiming();
        CurrentEventNode = CurrentEventNode->Parent;
    }
}

double GetGPUHitchThreshold()
{
    // Milliseconds to seconds: the default 100 gives 0.1.
    return double(CVarGPUHitchThreshold.GetFloatPair()->GetValueForCurrentThread()) * 0.001;
}

bool ShouldSaveScreenshotAfterProfilingGPU()
{
    // Any nonzero value, not only 1, turns the screenshot on.
    return CVarProfileGPUScreenshot.GetIntPair()->GetValueForCurrentThread() != 0;
}
