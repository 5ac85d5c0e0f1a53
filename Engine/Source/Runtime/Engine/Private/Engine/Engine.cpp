#include "Engine/Engine.h"
#include "EngineGlobals.h"
#include "Misc/ApplicationClock.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"
#include "UObject/ReflectionTraits.h"

UEngine* GEngine = nullptr;
float GAverageFrameMilliseconds = 0.0f;
float GAverageFramesPerSecond = 0.0f;

double FApplicationClock::CurrentTime = 0.0;
double FApplicationClock::LastTime = 0.0;
double FApplicationClock::DeltaTime = 1.0 / 30.0;
double FApplicationClock::FixedDeltaTime = 1.0 / 30.0;

namespace
{
    // Until frame-rate smoothing and "t.MaxFPS" pace the frames, a run is held at this rate
    // so that a loop with nothing to present never spins a core.
    constexpr float FrameRateCap = 60.0f;
}

UEngine::UEngine(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UEngine::ParseCommandline()
{
    // The engine reads no switch of its own yet.
}

void UEngine::Init(IEngineLoop* InEngineLoop)
{
    EngineLoop = InEngineLoop;
}

void UEngine::PreExit()
{
}

void UEngine::Tick(float DeltaSeconds, bool bIdleMode)
{
}

float UEngine::GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing)
{
    return FrameRateCap;
}

void UEngine::UpdateAverageDeltaTime(float DeltaTime, bool bAllowFrameRateSmoothing)
{
}

void UEngine::UpdateTimeAndHandleMaxTickRate()
{
    static double LastRealTime = FPlatformTime::Seconds() - 0.0001;
    static bool bTimeWasManipulated = false;
    static const bool bUseFixedTimeStep = FParser::Param(FCommandLine::Get(), TEXT("UseFixedTimeStep"));

    FApplicationClock::LastTime = FApplicationClock::CurrentTime;
    if (bUseFixedTimeStep)
    {
        bTimeWasManipulated = true;
        FApplicationClock::DeltaTime = FApplicationClock::FixedDeltaTime;
        LastRealTime = FApplicationClock::CurrentTime;
        FApplicationClock::CurrentTime += FApplicationClock::FixedDeltaTime;
        return;
    }

    FApplicationClock::CurrentTime = FPlatformTime::Seconds();
    if (bTimeWasManipulated)
    {
        bTimeWasManipulated = false;
        LastRealTime = FApplicationClock::CurrentTime - FApplicationClock::DeltaTime;
    }
    const float RawDeltaTime = static_cast<float>(FApplicationClock::CurrentTime - LastRealTime);
    UpdateAverageDeltaTime(RawDeltaTime, true);
    const float MaxTickRate = GetMaxTickRate(RawDeltaTime, true);
    if (MaxTickRate > 0.0f)
    {
        const float WaitTime = 1.0f / MaxTickRate - RawDeltaTime;
        if (WaitTime > 0.0f)
        {
            const double WaitEndTime = FApplicationClock::CurrentTime + WaitTime;
            if (WaitTime > 0.005f)
            {
                FPlatformProcess::SleepSeconds(WaitTime - 0.002f);
            }
            while (FPlatformTime::Seconds() < WaitEndTime)
            {
                FPlatformProcess::SleepSeconds(0.0f);
            }
            FApplicationClock::CurrentTime = FPlatformTime::Seconds();
        }
    }
    FApplicationClock::DeltaTime = FApplicationClock::CurrentTime - LastRealTime;
    LastRealTime = FApplicationClock::CurrentTime;
}

void UEngine::TickFrameRateChart(float DeltaSeconds)
{
    // The frame-rate chart is drawn with the engine statistics, which do not exist yet.
}

void UEngine::ShutdownAudioDevices()
{
    // No audio device is ever created yet.
}

void UEngine::TickDeferredCommands()
{
    // The engine's console commands, and so its deferred ones, do not exist yet.
}

VT_IMPLEMENT_CLASS(UEngine, UObject)
