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

class FArchive;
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

// What happened to a key or button.
enum EInputEvent : uint8
{
    IE_Pressed = 0,
    IE_Released = 1,
    IE_Repeat = 2,
    IE_DoubleClick = 3,
    IE_Axis = 4,
    IE_MAX = 5,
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

// Where the text of a URL came from. Text from a peer may only shape the URL itself: its
// "?-Key" fragments remove options from the URL and never touch configuration files.
enum class EURLSource : uint8
{
    Local = 0,
    Peer = 1,
};

// A place to travel to: a map on this machine or a server, with options and a portal.
// Parts the text leaves out come from the URL defaults (engine ini, section "URL").
struct FURL
{
    FString Protocol;
    FString Host;
    int32 Port = 0;
    FString Map;
    // Never set by parsing and never serialized; copied with the rest.
    FString RedirectURL;
    // Options in the order added: "Key" or "Key=Value"; keys are unique ignoring case.
    TArray<FString> Op;
    FString Portal;
    int32 Valid = 0;

    // The URL of a local file: protocol, host, port and portal from the defaults, no
    // options, valid. Map is the file name without directory and extension, or the game's
    // default map when LocalFilename is null (the default URL).
    explicit FURL(const TCHAR* LocalFilename = nullptr);
    // Parses TextURL over Base (read for TRAVEL_Partial and TRAVEL_Relative; a null Base
    // counts as an empty one). Never fails loudly: a bad text gives the default URL with
    // Valid 0. Every text received from a peer is parsed with EURLSource::Peer.
    FURL(const FURL* Base, const TCHAR* TextURL, ETravelType Type, EURLSource Source = EURLSource::Local);

    // Adds "Key" or "Key=Value", replacing an option with the same key.
    void SetOption(const TCHAR* Option);
    // The text after Key in the first matching option ("Name=" gives "Bob" and "Name" gives
    // "=Bob" for "Name=Bob"), or Default. Points into Op: valid until the options change.
    const TCHAR* FindOptionValue(const TCHAR* Key, const TCHAR* Default) const;
    bool ContainsOption(const TCHAR* Key) const { return FindOptionValue(Key, nullptr) != nullptr; }
    // Removes every option that begins with Key (ignoring case) and, for each, the key's
    // entries of Section (null: "DefaultPlayer") of the ini file Filename, which is written
    // back when anything was removed.
    void DeleteOption(const TCHAR* Key, const TCHAR* Section, const FString& Filename);
    // Passes each "Key=Value" line of the section to SetOption, in order.
    void LoadOptionsFromConfig(const TCHAR* Section, const FString& Filename);

    // The text form; protocol, host and port are left out where they are the defaults,
    // unless bFullyQualified asks for the protocol.
    FString BuildString(bool bFullyQualified = false) const;
    // Protocol is the default protocol (ignoring case).
    bool UsesDefaultProtocol() const;
    // The default protocol and no host.
    bool IsLocalDefaultProtocol() const;

    // Loads the URL defaults (engine start-up); a parse loads them by itself when needed.
    static void InitDefaults();
    // Empties them again (engine shutdown).
    static void ResetDefaults();

    // Protocol, Host, Map, Portal, the options (int32 count, then the strings), Port and
    // Valid. A damaged option count fails the archive and leaves the options empty.
    friend FArchive& operator<<(FArchive& Ar, FURL& URL);

private:
    // Removes the options that begin with Key (ignoring case), last first; returns how many.
    int32 RemoveOptionsStartingWith(const TCHAR* Key);
};

VT_REFLECTED_STRUCT(FURL)

// The base file name of the map the command line asks for (the first token, unless it is a
// switch), else of the game's default map with its local map options.
FString GetStartupMapName();
