// The tick task manager: one process-wide scheduler that turns the enabled tick functions of
// the ticking world into task-graph tasks, placed by tick group and prerequisites, and
// releases the groups in the order the world asks for them.
//
// Per frame the world calls BeginFrame, RunGroup for each group it runs (TG_DuringPhysics
// without blocking), then FinishFrame; a paused world calls only RunPausedFrame. Everything
// here is called on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Engine/EngineBaseTypes.h"

class FOutputDevice;
class UWorld;
struct FLevelTickList;

class FTickTaskManager
{
public:
    // The process-wide instance, made on first use (it also registers "dumpticks").
    static FTickTaskManager& Get();

    virtual ~FTickTaskManager() {}

    // An empty tick list (tick type 2, not collecting newly spawned functions).
    virtual FLevelTickList* AllocateLevelList() = 0;
    // Destroys a list; functions still in it are left unregistered.
    virtual void FreeLevelList(FLevelTickList* List) = 0;
    // Starts a frame of World and queues every enabled tick function of it.
    virtual void BeginFrame(UWorld* World, float DeltaSeconds, int32 TickType) = 0;
    // A paused frame: only functions that tick even when paused run, at once, on the game
    // thread, ignoring prerequisites and groups.
    virtual void RunPausedFrame(UWorld* World, float DeltaSeconds, int32 TickType) = 0;
    // Releases one group; with bBlockTillComplete waits for it, then runs the functions that
    // appeared meanwhile (TG_NewlySpawned after TG_PostUpdateWork).
    virtual void RunGroup(ETickingGroup Group, bool bBlockTillComplete) = 0;
    virtual void FinishFrame() = 0;
    // Writes the world's tick functions to Ar (enabled ones, disabled ones or both).
    virtual void DumpTickFunctions(FOutputDevice& Ar, UWorld* World, bool bEnabled, bool bDisabled) = 0;

    // The engine's "DUMPTICKS" command: the line after the command word may hold "ENABLED"
    // or "DISABLED"; both sets are listed when it holds neither.
    static void HandleDumpTicksCommand(const TCHAR* Args, FOutputDevice& Ar, UWorld* World);

    // Tests and benchmarks pin the physical core count that the scheduling rules compare
    // with 3; 0 goes back to the machine's own count.
    static void SetPhysicalCoreCountOverride(int32 Count);
};
