// Small value types the engine shares: tick groups, level tick types and the tick function (the
// unit of per-frame work that the tick task manager, Tick/TickTaskManager.h, turns into a task of
// the task graph), net modes, travel types and URLs.
//
// Queueing may run on several workers at once (parallel queueing). A worker claims a function
// by a compare-and-swap of VisitedFrame; everything it then writes (ActualTickGroup,
// CompletionEvent, the prerequisite list) is published by the release store of QueuedFrame,
// which other queueing threads read with acquire before they look at the rest.
#pragma once

#include "CoreTypes.h"
#include "Async/TaskGraph.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <atomic>

class UObject;
class ULevel;
struct FTickFunction;
struct FLevelTickList;

// The tick groups in the order a frame runs them.
enum ETickingGroup : uint8
{
    TG_PrePhysics = 0,
    TG_StartPhysics = 1,
    // Not waited for: its unfinished tasks are carried into TG_EndPhysics.
    TG_DuringPhysics = 2,
    TG_EndPhysics = 3,
    TG_PreCloth = 4,
    TG_StartCloth = 5,
    TG_EndCloth = 6,
    TG_PostPhysics = 7,
    TG_PostUpdateWork = 8,
    // Run by the tick task manager itself for tick functions that appeared late in the frame.
    TG_NewlySpawned = 9,
    TG_MAX = 10,
};

// The value name of a tick group ("TG_PrePhysics"); "TG_MAX" for anything past the last.
const TCHAR* GetTickingGroupName(ETickingGroup Group);

// What kind of frame a world runs; other values are carried through unchanged.
enum ELevelTickType : int32
{
    LEVELTICK_ViewportsOnly = 1,
    LEVELTICK_All = 2,
    LEVELTICK_PauseTick = 3,
};

// A tick function that must finish before another one runs, with the object that owns it.
struct FTickPrerequisite
{
    TWeakObjectPtr<UObject> PrerequisiteObject;
    FTickFunction* PrerequisiteTickFunction = nullptr;

    FTickPrerequisite() = default;
    FTickPrerequisite(UObject* TargetObject, FTickFunction* TargetTickFunction);

    // The function when its owner still resolves (pending kill included), else null.
    FTickFunction* Get() const;

    bool operator==(const FTickPrerequisite& Other) const
    {
        return PrerequisiteObject == Other.PrerequisiteObject && PrerequisiteTickFunction == Other.PrerequisiteTickFunction;
    }
};

// One piece of per-frame work. Owners derive from it and override RunTick and
// GetDiagnosticText. A registered function must be unregistered before its owner goes; the
// destructor does it.
struct FTickFunction
{
    // The group this function asks for.
    ETickingGroup TickGroup = TG_PrePhysics;

    // Reflected switches. Each flag is a byte of its own rather than a bit of one word, so
    // that a worker reading one never races with a write to another.
    bool bTickEvenWhenPaused = false;
    bool bCanEverTick = false;
    bool bStartWithTickEnabled = false;
    bool bAllowTickOnDedicatedServer = true;
    // Worker threads may run this function when the manager allows it.
    bool bAllowWorkerThread = false;

    // Engine frame (low 32 bits) at which queueing last visited / last finished queueing this
    // function. Compared with the 64-bit frame counter by sign extension.
    std::atomic<int32> VisitedFrame{0};
    std::atomic<int32> QueuedFrame{0};
    // The group the function runs in this frame.
    std::atomic<uint8> ActualTickGroup{TG_PrePhysics};
    // Completion of this frame's pending task; empty when none is pending.
    FTaskEventRef CompletionEvent;
    TArray<FTickPrerequisite> Prerequisites;
    // When set, this function only ticks while the parent is enabled too.
    FTickFunction* ParentTickFunction = nullptr;

    FTickFunction();
    virtual ~FTickFunction();

    FTickFunction(const FTickFunction&) = delete;
    FTickFunction& operator=(const FTickFunction&) = delete;

    // Does this frame's work. The base does nothing.
    virtual void RunTick(float DeltaTime, int32 TickType, int32 CurrentThread, const FTaskEventRef& MyCompletionEvent);
    // A text naming the function in diagnostics; "invalid" in the base.
    virtual FString GetDiagnosticText();

    // Adds the function to the level's tick list (nothing when registered already).
    void RegisterWithLevel(ULevel* Level);
    // Adds the function to a tick list directly (the world's own list, tests).
    void RegisterWithList(FLevelTickList* List);
    // Removes it from its list (nothing when not registered).
    void UnregisterTickFunction();
    // Enables or disables; a registered function moves between its list's sets, and enabling
    // during a frame makes it newly spawned.
    void SetTickEnabled(bool bInEnabled);
    bool IsTickFunctionEnabled() const { return bTickEnabled; }
    bool IsTickFunctionRegistered() const { return bTickRegistered; }
    FLevelTickList* GetOwnerList() const { return OwnerList; }
    ETickingGroup GetActualTickGroup() const { return ETickingGroup(ActualTickGroup.load(std::memory_order_relaxed)); }

    // Only when both functions can ever tick or are registered; no duplicates.
    void AddPrerequisite(UObject* TargetObject, FTickFunction& TargetTickFunction);
    // Removes every equal entry, swapping the last entry into each place.
    void DropPrerequisite(UObject* TargetObject, FTickFunction& TargetTickFunction);

private:
    friend struct FLevelTickList;
    friend class FTickGroupScheduler;

    bool bTickRegistered = false;
    bool bTickEnabled = true;
    FLevelTickList* OwnerList = nullptr;
    // Parallel queueing only: 1 + the index of the queueing chunk that claimed the function
    // this frame, 0 when none holds it. Lets a waiting chunk see whom it waits for.
    std::atomic<int32> QueueingChunk{0};
};

VT_REFLECTED_STRUCT(FTickFunction)

// How a world runs on the network.
enum ENetMode
{
    NM_Standalone = 0,
    NM_DedicatedServer = 1,
    NM_ListenServer = 2,
    NM_Client = 3,
};

// Why networking failed, as the engine's network-failure event reports it.
enum class ENetworkFailure : uint8
{
    NetDriverAlreadyExists = 0,
    NetDriverCreateFailure = 1,
    NetDriverListenFailure = 2,
    ConnectionLost = 3,
    ConnectionTimeout = 4,
    FailureReceived = 5,
    OutdatedClient = 6,
    OutdatedServer = 7,
    PendingConnectionFailure = 8,
};

// How much of a base URL a travel URL keeps.
enum ETravelType
{
    TRAVEL_Absolute = 0,
    TRAVEL_Partial = 1,
    TRAVEL_Relative = 2,
};

// What a loading screen shows while the engine is between states.
enum class ETransitionType : uint8
{
    TT_None = 0,
    TT_Paused = 1,
    TT_Loading = 2,
    TT_Saving = 3,
    TT_Connecting = 4,
    TT_Precaching = 5,
    TT_WaitingToConnect = 6,
};
VT_REFLECTED_ENUM(ETransitionType)

// A place to travel to. Only the default URL is built here; parsing, options and the text
// form come with travel.
struct FURL
{
    FString Protocol;
    FString Host;
    int32 Port = 0;
    FString Map;
    FString RedirectURL;
    TArray<FString> Op;
    FString Portal;
    int32 Valid = 0;

    // The default URL: protocol, host, port and portal from the URL defaults, the default
    // map, valid.
    FURL();
};
