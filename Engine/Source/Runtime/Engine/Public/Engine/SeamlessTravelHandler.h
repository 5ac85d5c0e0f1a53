// The seamless travel of one world context: the next map is loaded in the background while the
// old world keeps running, then the chosen actors and the net driver move over into it and no
// client is disconnected. An optional transition map stands in between, so that the old map is
// freed before the destination loads.
//
// States: idle -> loading the transition map -> at the transition map -> loading the
// destination -> idle. Package loads complete asynchronously; their callbacks only store what
// arrived, and every switch of worlds happens in Tick on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

#include "Engine/EngineBaseTypes.h"

class UPackage;
class UWorld;
struct FWorldContext;

struct FSeamlessTravelHandler
{
    // A seamless travel is under way.
    bool bInTransition = false;
    // Where the travel goes.
    FURL TravelURL;
    // GUID of the destination package; all zero for any.
    FGuid TravelPackageGuid;
    // The transition map was reached (or skipped) and the destination is next.
    bool bSwitchedToTransitionMap = false;
    // Package of the world that finished loading, until the tick takes it.
    UPackage* FinishedPackage = nullptr;
    // The world being left.
    UWorld* LeavingWorld = nullptr;
    // The world that finished loading (transition or destination), until the tick takes it;
    // kept in the root set meanwhile.
    UWorld* ArrivedWorld = nullptr;
    // Stay at the transition map instead of going on to the destination.
    bool bPauseAtTransitionMap = false;
    // A cancelled travel's garbage must be collected before loading goes on.
    bool bCancelCleanupPending = false;
    // The world context that owns the handler.
    FName OwnerContextHandle;

    FSeamlessTravelHandler() = default;

    // Starts (or, to the map already pending, redirects) a travel from CurrentWorld. False for
    // an invalid URL or a destination with no package file.
    bool BeginTravel(UWorld* CurrentWorld, const FURL& InURL, const FGuid& InGuid);
    // Starts loading the destination; only while travelling and past the transition map.
    void LoadDestination();
    // Completion of a package load started by the handler; null for a failed load.
    void OnTravelPackageLoaded(FName PackageName, UPackage* LoadedPackage);
    // Records what finished loading; the world is rooted until the tick takes it.
    void TakeLoadedWorld(UPackage* Package, UWorld* World);
    // Drops a loaded world and returns to idle.
    void AbortTravel();
    // Switches worlds once a load has arrived: the new current world when it changed in this
    // frame, else null.
    UWorld* Tick();
    // Moves the net driver, the world kind, the game instance, the clocks and, before the
    // transition map, the game mode and game state from CurrentWorld to LoadedWorld.
    void CarryWorldState(UWorld* CurrentWorld, UWorld* LoadedWorld);

    // The map of TravelURL while travelling, else empty.
    FString GetTravelDestination() const { return bInTransition ? TravelURL.Map : FString(); }
    bool IsTravelling() const { return bInTransition; }

private:
    // The context's current world, or null when the owning context is gone.
    UWorld* CurrentContextWorld() const;
    // Loads a map package in the background, entering its world type first.
    void RequestTravelPackage(const FString& MapName, const FGuid* Guid);
    // Moves the travelling actors from CurrentWorld into LoadedWorld and makes it the
    // context's world.
    void SwitchWorlds(FWorldContext& Context, UWorld* CurrentWorld, UWorld* LoadedWorld);
};
