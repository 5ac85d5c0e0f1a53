// The engine object: one per process, created from the class that the engine ini names
// ("/Script/Engine.Engine", key "GameEngine"). The engine loop calls it at fixed points:
// ParseCommandline and Init during initialisation, UpdateTimeAndHandleMaxTickRate and Tick
// in every frame, PreExit at shutdown.
//
// This holds only what the engine loop needs so far; the world contexts, map loading,
// console commands, statistics and devices join it with their own work.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class IEngineLoop;

class UEngine : public UObject
{
    VT_DECLARE_CLASS(UEngine, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UEngine(const FObjectInitializer& ObjectInitializer);

    // Reads the engine's switches from the process command line.
    virtual void ParseCommandline();
    // Initialises the engine for the loop that drives it.
    virtual void Init(IEngineLoop* InEngineLoop);
    // The engine's part of shutdown.
    virtual void PreExit();
    // One frame of the engine: worlds, game, networking and viewports.
    virtual void Tick(float DeltaSeconds, bool bIdleMode);
    // Frames per second the loop may run at, 0 for no limit.
    virtual float GetMaxTickRate(float DeltaTime, bool bAllowFrameRateSmoothing = true);
    // Keeps the smoothed frame time that frame-rate smoothing uses.
    virtual void UpdateAverageDeltaTime(float DeltaTime, bool bAllowFrameRateSmoothing);

    // Advances the application clock, holds the frame back to the maximum tick rate and
    // leaves the frame's step in FApplicationClock::DeltaTime.
    void UpdateTimeAndHandleMaxTickRate();
    // Feeds the frame-rate chart with the frame's step.
    void TickFrameRateChart(float DeltaSeconds);
    // Releases the engine's audio devices.
    void ShutdownAudioDevices();
    // Runs, in order, the console commands queued for the end of the frame.
    void TickDeferredCommands();

    // The loop that drives this engine; null before Init.
    IEngineLoop* GetEngineLoop() const { return EngineLoop; }

protected:
    IEngineLoop* EngineLoop = nullptr;
};
