/*
 * Drives FGPUProfiler's PushEvent and PopEvent with a hand-built frame, checks the tree of event
 * nodes they leave behind, then checks the hitch-threshold and screenshot settings. The profiler
 * gets its nodes through CreateEventNode, so a subclass that overrides it can hand out nodes whose
 * timing calls add to counters held by the profiler itself. Each test wires the shared state by
 * hand. CurrentEventNodeFrame names the frame whose EventTree takes root events, and
 * bTrackingEvents gates all recording.
 */
#include "GPUProfiler.h"

#include <gtest/gtest.h>

namespace
{
    // Counts the timing calls of its nodes.
    struct FCountingNode : public FGPUProfilerEventNode
    {
        // Starts and Stops are references into the owning FCountingProfiler, so every node adds to
        // one shared pair of totals.
        FCountingNode(const TCHAR* Name, FGPUProfilerEventNode* Parent, int32& InStarts, int32& InStops)
            : FGPUProfilerEventNode(Name, Parent), Starts(InStarts), Stops(InStops)
        {
        }
        void StartTiming() override { ++Starts; }
        void StopTiming() override { ++Stops; }
        int32& Starts;
        int32& Stops;
    };

    struct FCountingProfiler : public FGPUProfiler
    {
        FGPUProfilerEventNode* CreateEventNode(const TCHAR* Name, FGPUProfilerEventNode* Parent) override
        {
            return new FCountingNode(Name, Parent, Starts, Stops);
        }
        int32 Starts = 0;
        int32 Stops = 0;
    };
}

TEST(GPUProfiler, NestedEventsFormATree)
{
    FCountingProfiler Profiler;
    FGPUProfilerEventNodeFrame Frame;
    Profiler.CurrentEventNodeFrame = &Frame;
    Profiler.bTrackingEvents = true;

    // Scene is pushed while Frame1 is open, so it becomes Frame1's child; each push starts timing
    // once and each pop stops it once, giving 2 starts and 2 stops.
    Profiler.PushEvent(TEXT("Frame1"));
    Profiler.PushEvent(TEXT("Scene"));
    Profiler.PopEvent();
    Profiler.PopEvent();

    EXPECT_EQ(Profiler.CurrentEventNode, nullptr);
    ASSERT_EQ(Frame.EventTree.Num(), 1);
    FGPUProfilerEventNode* Root = Frame.EventTree[0];
    EXPECT_EQ(Root->Name, FString(TEXT("Frame1")));
    EXPECT_EQ(Root->Parent, nullptr);
    ASSERT_EQ(Root->Children.Num(), 1);
    EXPECT_EQ(Root->Children[0]->Name, FString(TEXT("Scene")));
    EXPECT_EQ(Root->Children[0]->Parent, Root);
    EXPECT_EQ(Profiler.Starts, 2);
    EXPECT_EQ(Profiler.Stops, 2);

    // A further pop with nothing open changes nothing.
    Profiler.PopEvent();
    EXPECT_EQ(Profiler.Stops, 2);
}

TEST(GPUProfiler, EventsAreIgnoredWhileNotTracking)
{
    FCountingProfiler Profiler;
    FGPUProfilerEventNodeFrame Frame;
    Profiler.CurrentEventNodeFrame = &Frame;

    // bTrackingEvents was never set here, so this push creates no node and times nothing.
    Profiler.PushEvent(TEXT("Ignored"));
    Profiler.PopEvent();
    EXPECT_EQ(Frame.EventTree.Num(), 0);
    EXPECT_EQ(Profiler.Starts, 0);
    EXPECT_EQ(Profiler.Stops, 0);

    // Without a frame to hold a root event, tracking records nothing either.
    Profiler.CurrentEventNodeFrame = nullptr;
    Profiler.bTrackingEvents = true;
    Profiler.PushEvent(TEXT("NoFrame"));
    EXPECT_EQ(Profiler.CurrentEventNode, nullptr);
}

TEST(GPUProfiler, HitchThresholdInSeconds)
{
    EXPECT_DOUBLE_EQ(GetGPUHitchThreshold(), 0.1);
    EXPECT_TRUE(ShouldSaveScreenshotAfterProfilingGPU());
}
