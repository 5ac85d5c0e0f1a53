// The frame end follows "r.OneFrameThreadLag": with it set the game thread waits for the fence
// begun one frame earlier (the fence index alternates), at 0 for the fence of its own frame.
#include "LaunchEngineLoop.h"

#include "Core.h"
#include "CoreUObject.h"
#include "DynamicRHI.h"
#include "Engine.h"
#include "RenderBackEnd.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    double GLagTestClockSeconds = 0.0;
    double LagTestClock()
    {
        return GLagTestClockSeconds;
    }
}

TEST(FrameThreadLag, FrameEndFollowsTheConsoleVariable)
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    if (!UObjectInitialized())
    {
        StaticUObjectInit();
    }
    ProcessCompiledInRegistrations();
    GameThreadId = FPlatformTLS::GetCurrentThreadId();
    GIsGameThreadIdInitialized = true;
    if (GDynamicRHI == nullptr)
    {
        InitNullRenderInterface();
    }
    UGameEngine* Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
    ASSERT_NE(Engine, nullptr);
    // The global engine is swapped for the test's own and put back at the end, so code run by
    // RunFrame sees this engine.
    UEngine* SavedEngine = GEngine;
    GEngine = Engine;
    IConsoleVariable* ThreadLag = FConsoleManager::Get().FindVariable(TEXT("r.OneFrameThreadLag"));
    ASSERT_NE(ThreadLag, nullptr);
    // Kept so the flags left behind by the SetValue calls below can be restored once all the cases
    // have run.
    const uint32 SavedFlags = ThreadLag->GetFlagWord();

    FMainLoop Loop;
    // Frames read time only from this fake clock, which moves 0.1 seconds before each frame, so
    // every frame sees the same step.
    Loop.SecondsClock = &LagTestClock;
    struct FCase
    {
        const TCHAR* Value;
        std::vector<int32> FenceIndices;
    };
    // One loop serves all cases, so each case starts from the fence index the one before left.
    // With lag on, the index flips each frame (1, 0, 1). With it off, the index stays at 1.
    // Turning lag back on resumes flipping from 1, which gives 0, 1, 0.
    const FCase Cases[] = {
        { TEXT("1"), { 1, 0, 1 } },
        { TEXT("0"), { 1, 1, 1 } },
        { TEXT("1"), { 0, 1, 0 } },
    };
    for (const FCase& Case : Cases)
    {
        ThreadLag->SetValue(Case.Value, EConsoleSetBy::Console);
        std::vector<int32> Indices;
        for (size_t Frame = 0; Frame < Case.FenceIndices.size(); ++Frame)
        {
            GLagTestClockSeconds += 0.1;
            Loop.RunFrame();
            Indices.push_back(Loop.FrameEndFences.GetFenceIndex());
        }
        EXPECT_EQ(Indices, Case.FenceIndices) << "r.OneFrameThreadLag " << (Case.Value[0] == '1' ? 1 : 0);
    }

    ThreadLag->SetValue(TEXT("1"), EConsoleSetBy::Console);
    ThreadLag->SetFlagWord(SavedFlags);
    Loop.ClearPendingCleanupObjects();
    GEngine = SavedEngine;
}
